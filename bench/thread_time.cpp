/*
 * Reads the calling thread's processor clock and joins seconds and nanoseconds into one figure.
 */
#include "thread_time.h"

#include <time.h>

namespace picmove::bench {

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace picmove::bench
