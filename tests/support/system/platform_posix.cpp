/*
 * Answers the tests' questions about the system with POSIX calls, and with /proc for the program's
 * own path, which ties that part to Linux.
 */
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "support/system/platform.h"

namespace picmove::test {

bool on_windows() {
    return false;
}

int process_id() {
    return static_cast<int>(::getpid());
}

std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    // Copied at once, since a later setenv or unsetenv may invalidate getenv's pointer. A variable
    // set to nothing gives an empty string, not nullopt.
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void set_variable(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

std::vector<std::pair<std::string, std::string>> user_data_variables(
    const std::filesystem::path& folder) {
    const std::u8string text = folder.u8string();
    return {{"XDG_DATA_HOME", std::string(text.begin(), text.end())}};
}

std::filesystem::path own_program() {
    return std::filesystem::read_symlink("/proc/self/exe");
}

void let_terminate_interrupt_reads() {
    struct sigaction on_term {};
    // The handler does nothing, but having one replaces the default ending. sa_flags stays 0,
    // without SA_RESTART, so a blocked read fails with EINTR instead of resuming.
    on_term.sa_handler = [](int) {};
    ::sigaction(SIGTERM, &on_term, nullptr);
}

void die_now() {
    ::kill(::getpid(), SIGKILL);
    ::_exit(137);
}

bool case_cannot_hold_on_windows(std::string_view, std::string_view) {
    return false;
}

}  // namespace picmove::test
