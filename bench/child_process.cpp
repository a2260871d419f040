/*
 * Starts a program with its standard error on a pipe and gathers that text in a string as the
 * caller waits. The waiting methods all loop over read_some, which does at most one poll and one
 * read per call, so the text grows only while one of them runs. A pid or pipe of -1 means there is
 * nothing left to kill, collect or close, and the destructor relies on that.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

extern char** environ;

namespace picmove::bench {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

std::optional<ChildProcess> ChildProcess::start(const std::vector<std::string>& command,
                                                const std::filesystem::path& standard_output) {
    int pipe_ends[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 makes as its
    // standard error stays open.
    if (command.empty() || ::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, standard_output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t pid = -1;
    const int failed =
        ::posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
    // The parent must drop its copy of the writing end, or the read would never see end of file
    // after the child exits.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (failed != 0) {
        ::close(pipe_ends[0]);
        return std::nullopt;
    }
    return ChildProcess(pid, pipe_ends[0]);
}

// The source is left with -1 in both fields, so its destructor does not kill the program that now
// belongs to the new object.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      error_pipe_(std::exchange(other.error_pipe_, -1)),
      error_(std::move(other.error_)) {}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (error_pipe_ >= 0) {
        ::close(error_pipe_);
    }
}

// True means the pipe is still open, even when the time ran out or a signal interrupted the call,
// so callers check the clock themselves.
bool ChildProcess::read_some(Clock::time_point until) {
    if (error_pipe_ < 0) {
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
    if (left.count() <= 0) {
        return true;
    }
    // Whole seconds and the rest: 1,500,000,000 ns becomes 1 s and 500,000,000 ns.
    const timespec wait{static_cast<time_t>(left.count() / 1'000'000'000),
                        static_cast<long>(left.count() % 1'000'000'000)};
    pollfd p{error_pipe_, POLLIN, 0};
    const int ready = ::ppoll(&p, 1, &wait, nullptr);
    if (ready < 0) {
        return errno == EINTR;
    }
    if (ready == 0) {
        return true;
    }
    char buffer[65536];
    const ssize_t got = ::read(error_pipe_, buffer, sizeof buffer);
    if (got > 0) {
        error_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    if (got < 0 && errno == EINTR) {
        return true;
    }
    ::close(error_pipe_);
    error_pipe_ = -1;
    return false;
}

bool ChildProcess::wait_for_error_text(std::string_view text, std::chrono::milliseconds most) {
    const auto until = Clock::now() + most;
    // Only the tail can newly hold the text.
    std::size_t searched = 0;
    do {
        // Steps back by the text's length, as the text may straddle two reads: with 100 bytes
        // searched and a text of 5, the search resumes at 95.
        const std::size_t from = searched >= text.size() ? searched - text.size() : 0;
        if (error_.find(text, from) != std::string::npos) {
            return true;
        }
        searched = error_.size();
    } while (Clock::now() < until && read_some(until));
    // The last read may have added text that the loop ended without searching.
    return error_holds(text);
}

void ChildProcess::read_error_for(std::chrono::microseconds how_long) {
    const auto until = Clock::now() + how_long;
    while (Clock::now() < until && read_some(until)) {
    }
}

bool ChildProcess::error_holds(std::string_view text) const {
    return error_.find(text) != std::string::npos;
}

void ChildProcess::kill_now() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
    }
}

ChildEnd ChildProcess::wait(std::chrono::milliseconds most) {
    ChildEnd end;
    const auto until = Clock::now() + most;
    while (Clock::now() < until && read_some(until)) {
    }
    // A pipe still open here marks the program as hung; after the kill, up to 5 s go to reading
    // what it had already written.
    if (error_pipe_ >= 0) {
        end.hung = true;
        kill_now();
        const auto grace = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < grace && read_some(grace)) {
        }
    }
    if (pid_ <= 0) {
        return end;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid_, &status, 0, &usage) == pid_) {
        end.exited = WIFEXITED(status);
        end.exit_code = end.exited ? WEXITSTATUS(status) : 0;
        // Linux counts it in KiB.
        end.peak_mebibytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
        const auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        end.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    // Once collected, the pid may be reused by the system, so the destructor must not signal it.
    pid_ = -1;
    return end;
}

}  // namespace picmove::bench
