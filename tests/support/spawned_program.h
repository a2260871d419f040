#pragma once

// A program a test starts beside itself and collects: its standard output and error go to files,
// and every wait for its end is bounded, so that a program that hangs is killed rather than left
// behind (a zombie or a stray process holding a port).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/wait_until.h"

namespace picmove::test {

// command holds the program's path first; -1 when it cannot be started.
inline pid_t spawn_program(std::vector<std::string> command, const std::filesystem::path& out,
                           const std::filesystem::path& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (auto& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, command.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// The program's wait status once it has ended; past the limit it is killed, collected, and
// nothing comes back.
inline std::optional<int> wait_for_program(
    pid_t child, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    int status = 0;
    if (wait_until([&] { return waitpid(child, &status, WNOHANG) == child; }, limit)) {
        return status;
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return std::nullopt;
}

}  // namespace picmove::test
