/*
 * Adds user and system time from getrusage into seconds; the two public functions differ only in
 * whose usage they ask for.
 */
#include "process_time.h"

#include <sys/resource.h>

namespace picmove::bench {
namespace {

double cpu_seconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) {
        // 2 s and 500000 µs give 2.5.
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

double process_cpu_seconds() {
    return cpu_seconds(RUSAGE_SELF);
}

double children_cpu_seconds() {
    return cpu_seconds(RUSAGE_CHILDREN);
}

}  // namespace picmove::bench
