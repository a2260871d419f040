#pragma once

// A program the benchmark starts and watches: its standard output goes to a file, its standard
// error to a pipe the benchmark reads as it comes, so that a moment of the run can be caught by
// its log line; it can be killed at any moment, and when it is collected the kernel's record
// gives its peak memory. Every wait has a deadline: a program that hangs is killed and says so.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace picmove::bench {

struct ChildEnd {
    bool exited = false;  // false when a signal ended it
    int exit_code = 0;
    bool hung = false;  // killed because it outlasted the deadline
    double peak_mebibytes = 0;
    double cpu_seconds = 0;  // user and system
};

class ChildProcess {
  public:
    // program and its arguments; nothing when it cannot be started.
    static std::optional<ChildProcess> start(const std::vector<std::string>& command,
                                             const std::filesystem::path& standard_output);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills and collects a program still running.
    ~ChildProcess();

    // Reads standard error until it holds text (true), or it closes or the time is up (false).
    bool wait_for_error_text(std::string_view text, std::chrono::milliseconds most);
    // Reads standard error for that long, or until it closes.
    void read_error_for(std::chrono::microseconds how_long);
    bool error_holds(std::string_view text) const;
    const std::string& error_text() const { return error_; }

    void kill_now();
    // Reads standard error to its end and collects the program; past the deadline it is killed.
    ChildEnd wait(std::chrono::milliseconds most);

  private:
    ChildProcess(int pid, int error_pipe) : pid_(pid), error_pipe_(error_pipe) {}
    // False once the pipe is closed.
    bool read_some(std::chrono::steady_clock::time_point until);

    int pid_ = -1;
    int error_pipe_ = -1;
    std::string error_;
};

}  // namespace picmove::bench
