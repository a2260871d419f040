#pragma once

// Processor time, user and system together, of this process and of the children it has waited
// for: beside wall time it tells a slow program from a busy machine.

namespace picmove::bench {

double process_cpu_seconds();
double children_cpu_seconds();

}  // namespace picmove::bench
