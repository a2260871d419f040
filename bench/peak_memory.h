#pragma once

// The most resident memory the process has held since it started.

namespace picmove::bench {

double peak_resident_mebibytes();

}  // namespace picmove::bench
