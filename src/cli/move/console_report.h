#pragma once

// A run's reports on the command line: log lines on standard error, a progress line that a
// terminal shows in place (plain progress lines now and then otherwise), and the end of the run
// for the thread that waits for it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "engine/run/run_observer.h"

namespace picmove::cli {

class ConsoleReport final : public engine::RunObserver {
  public:
    ConsoleReport(std::ostream& err, bool terminal);

    void log(std::string_view message) override;
    void row_finished(int position) override;
    void login_expired() override;
    void run_ended(engine::RunEnd end) override;

    // The marketplace stopped taking the login during the run.
    bool login_has_expired() const { return login_expired_.load(); }

    // Shows the progress: in place on a terminal, else as a plain line when enough time has
    // passed since the last one.
    void show_progress(const std::string& text);
    // Clears a progress line drawn in place.
    void clear_progress();

    // The end of the run, when it has come within the wait; it is handed over once.
    std::optional<engine::RunEnd> wait_end(std::chrono::milliseconds wait);

  private:
    void erase_progress_line();

    std::ostream& err_;
    const bool terminal_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::optional<engine::RunEnd> end_;
    std::string progress_;  // the line drawn in place, empty when none
    std::chrono::steady_clock::time_point last_plain_;
    std::atomic<bool> login_expired_{false};
};

}  // namespace picmove::cli
