#pragma once

// The processor time of the calling thread, which wall time cannot tell apart from waiting or
// from the other threads on the same cores.

namespace picmove::bench {

double thread_cpu_seconds();

}  // namespace picmove::bench
