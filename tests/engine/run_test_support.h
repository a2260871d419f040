/*
 * Records what a run reports, under one mutex, so that a test can look at it from its own thread
 * while workers still report. The callbacks append to vectors or count, and the readers lock the
 * same mutex and hand back copies, which stay as they were while the run goes on. A test that
 * needs the finished run blocks in wait_end until run_ended signals the condition variable. Free
 * functions beside the observer read and write whole files byte for byte.
 */
#pragma once

// What the run tests share: an observer that records what a run reports, and reading and writing
// whole files.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/run/run_observer.h"

namespace picmove::engine::testing {

class RecordingObserver final : public RunObserver {
  public:
    void log(std::string_view message) override {
        const std::lock_guard lock(mutex_);
        lines_.emplace_back(message);
    }
    void row_finished(int position) override {
        const std::lock_guard lock(mutex_);
        finished_.push_back(position);
    }
    void login_expired() override {
        std::function<void()> then;
        {
            const std::lock_guard lock(mutex_);
            ++logins_expired_;
            // Copied under the lock but called after it is released: the callback may resume the
            // run or log, which comes back into this observer, and the mutex is not recursive.
            then = on_login_expired_;
        }
        if (then) {
            then();
        }
    }
    // What the seller does when the login has expired, on the worker's thread.
    void on_login_expired(std::function<void()> then) {
        const std::lock_guard lock(mutex_);
        on_login_expired_ = std::move(then);
    }
    int logins_expired() const {
        const std::lock_guard lock(mutex_);
        return logins_expired_;
    }
    void run_ended(RunEnd end) override {
        {
            const std::lock_guard lock(mutex_);
            ends_.push_back(std::move(end));
        }
        ended_.notify_all();
    }

    // The first end, waiting for it at most that long.
    std::optional<RunEnd> wait_end(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        // The predicate also covers an end that was reported before the wait began. Ends are never
        // removed, so a second call returns the same first end at once.
        if (!ended_.wait_for(lock, limit, [this] { return !ends_.empty(); })) {
            return std::nullopt;
        }
        return ends_.front();
    }

    std::vector<std::string> lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    // Log lines that contain the piece.
    std::vector<std::string> lines_with(std::string_view piece) const {
        std::vector<std::string> found;
        // lines() takes the lock itself, so this method must not hold it; the search runs on the
        // copy.
        for (const auto& line : lines()) {
            if (line.find(piece) != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }
    std::vector<int> finished() const {
        const std::lock_guard lock(mutex_);
        // Workers finish rows in no fixed order; sorting a copy lets tests compare with {0, 1, 2}.
        std::vector<int> sorted = finished_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    std::size_t end_count() const {
        const std::lock_guard lock(mutex_);
        return ends_.size();
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<std::string> lines_;
    std::vector<int> finished_;
    std::vector<RunEnd> ends_;
    int logins_expired_ = 0;
    std::function<void()> on_login_expired_;
};

inline std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps "\r\n" as it is. A file that cannot be opened reads as an empty string.
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The reports kept as a run keeps them, one row after another.
inline RowReports packed(std::vector<RowReport> reports) {
    RowReports kept(reports.size());
    for (std::size_t row = 0; row < reports.size(); ++row) {
        kept.keep(row, std::move(reports[row]));
    }
    return kept;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so a read that
    // follows sees all the bytes.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace picmove::engine::testing
