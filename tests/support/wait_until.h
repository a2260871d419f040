#pragma once

// Waiting for what another thread or process brings about: the condition is asked again every
// 10 ms until it holds or the limit has passed. The limits are generous, so that a loaded machine
// running the tests under a sanitizer still gets there; a test that passes never waits for them.

#include <chrono>
#include <functional>
#include <thread>

namespace picmove::test {

inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace picmove::test
