/*
 * Keeps workers waiting on a condition variable while paused_ is set; a stop overrides the pause.
 */
#include "engine/run_gate.h"

namespace picmove::engine {

bool RunGate::pass() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !paused_ || stop_.load(); });
    return !stop_.load();
}

void RunGate::pause() {
    const std::lock_guard lock(mutex_);
    paused_ = true;
}

void RunGate::resume() {
    {
        const std::lock_guard lock(mutex_);
        paused_ = false;
    }
    changed_.notify_all();
}

bool RunGate::paused() const {
    const std::lock_guard lock(mutex_);
    return paused_;
}

void RunGate::stop() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex, so a worker about to wait cannot miss the notification.
        stop_ = true;
    }
    changed_.notify_all();
}

}  // namespace picmove::engine
