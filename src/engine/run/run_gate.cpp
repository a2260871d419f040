#include "engine/run/run_gate.h"

namespace picmove::engine {

bool RunGate::pass() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !paused_ || stop_.load(); });
    return !stop_.load();
}

void RunGate::pause() {
    const std::lock_guard lock(mutex_);
    if (!paused_) {
        paused_ = true;
        paused_since_ = std::chrono::steady_clock::now();
    }
}

void RunGate::resume() {
    {
        const std::lock_guard lock(mutex_);
        if (paused_) {
            paused_ = false;
            paused_before_ += std::chrono::steady_clock::now() - paused_since_;
        }
    }
    changed_.notify_all();
}

std::chrono::steady_clock::duration RunGate::paused_time(
    std::chrono::steady_clock::time_point now) const {
    const std::lock_guard lock(mutex_);
    return paused_before_ + (paused_ ? now - paused_since_ : std::chrono::steady_clock::duration{});
}

bool RunGate::paused() const {
    const std::lock_guard lock(mutex_);
    return paused_;
}

void RunGate::stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

}  // namespace picmove::engine
