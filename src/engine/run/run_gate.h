#pragma once

// How a run's workers are paused and stopped. Workers pass the gate between the steps of a row,
// never while they hold the run lock; a paused gate holds them there until it opens again. The
// stop flag also reaches the transfers in flight, which end within a fraction of a second.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace picmove::engine {

class RunGate {
  public:
    // Waits while the gate is paused; false once a stop has been asked for.
    bool pass();

    void pause();
    void resume();
    bool paused() const;

    // How long the gate has been paused in all until now, the pause under way included: a run's
    // rate counts only the time it moved.
    std::chrono::steady_clock::duration paused_time(
        std::chrono::steady_clock::time_point now) const;

    // Opens the gate for good and ends transfers in flight.
    void stop();
    bool stopped() const { return stop_.load(); }

    // For the requests of the run.
    const std::atomic<bool>* stop_flag() const { return &stop_; }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool paused_ = false;
    std::chrono::steady_clock::time_point paused_since_;
    std::chrono::steady_clock::duration paused_before_{};
    std::atomic<bool> stop_{false};
};

}  // namespace picmove::engine
