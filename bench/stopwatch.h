#pragma once

// Wall time for the benchmark programs.

#include <chrono>

namespace picmove::bench {

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace picmove::bench
