#include "peak_memory.h"

#include <sys/resource.h>

namespace picmove::bench {

double peak_resident_mebibytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux counts it in KiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace picmove::bench
