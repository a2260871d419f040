#pragma once

// Waiting in the benchmarks that drive the windows: the window's events keep running meanwhile.

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

#include "stopwatch.h"

namespace picmove::bench {

// Lets the window's events run until the condition holds, for at most the limit.
inline bool wait_for(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto start = Clock::now();
    while (!condition()) {
        if (Clock::now() - start > limit) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

}  // namespace picmove::bench
