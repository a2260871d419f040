/*
 * Shares the error stream between log lines and a progress display, and hands the run's end to the
 * thread waiting for it. One mutex covers the stream, the progress text and the stored end, so a
 * log line cannot split a progress line.
 */
#include "cli/move/console_report.h"

#include <utility>

#include "base/text/timestamp.h"

namespace picmove::cli {
namespace {

constexpr auto kPlainProgressEvery = std::chrono::seconds(5);

}  // namespace

// Counting from construction delays the first plain progress line by five seconds.
ConsoleReport::ConsoleReport(std::ostream& err, bool terminal)
    : err_(err), terminal_(terminal), last_plain_(std::chrono::steady_clock::now()) {}

void ConsoleReport::log(std::string_view message) {
    const std::string line = base::log_line(base::current_local_time(), message);
    const std::lock_guard lock(mutex_);
    erase_progress_line();
    err_ << line;
    // Puts the progress back below the new log line; off a terminal progress_ stays empty and
    // nothing is redrawn.
    if (!progress_.empty()) {
        err_ << progress_;
    }
    err_.flush();
}

void ConsoleReport::row_finished(int) {}

void ConsoleReport::login_expired() {
    login_expired_ = true;
}

void ConsoleReport::run_ended(engine::RunEnd end) {
    {
        const std::lock_guard lock(mutex_);
        end_ = std::move(end);
    }
    ended_.notify_all();
}

void ConsoleReport::show_progress(const std::string& text) {
    const std::lock_guard lock(mutex_);
    if (terminal_) {
        erase_progress_line();
        progress_ = text;
        err_ << progress_;
    } else {
        // Off a terminal lines cannot be overwritten, so calls that come too early are dropped.
        const auto now = std::chrono::steady_clock::now();
        if (now - last_plain_ < kPlainProgressEvery) {
            return;
        }
        last_plain_ = now;
        err_ << text << '\n';
    }
    err_.flush();
}

void ConsoleReport::clear_progress() {
    const std::lock_guard lock(mutex_);
    erase_progress_line();
    progress_.clear();
    err_.flush();
}

std::optional<engine::RunEnd> ConsoleReport::wait_end(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // The predicate covers an end stored before the wait began, and spurious wakeups.
    ended_.wait_for(lock, wait, [this] { return end_.has_value(); });
    // Moves the end out, so just one call receives it; nullopt means the wait timed out.
    return std::exchange(end_, std::nullopt);
}

// Callers hold the mutex already.
void ConsoleReport::erase_progress_line() {
    if (terminal_ && !progress_.empty()) {
        err_ << "\r\x1B[K";
    }
}

}  // namespace picmove::cli
