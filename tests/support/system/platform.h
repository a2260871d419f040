#pragma once

// What a test needs to know of the system it runs on. A case that cannot hold on Windows says
// why through PICMOVE_SKIP_ON_WINDOWS, the one place where a test asks which system it is on.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace picmove::test {

bool on_windows();

// The value for the system the test runs on.
template <class T>
T by_platform(T posix, T windows) {
    return on_windows() ? std::move(windows) : std::move(posix);
}

int process_id();

// In UTF-8; nothing when it is not set.
std::optional<std::string> environment_variable(const char* name);

// Sets the variable of this process (nothing: unsets it).
void set_variable(const char* name, const std::optional<std::string>& value);

// Sets the variable (nothing: unsets it) for as long as it lives, then puts back what was.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::optional<std::string>& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

// The variables that point the per-user data folder of a program the test starts at folder:
// XDG_DATA_HOME, or on Windows APPDATA and LOCALAPPDATA.
std::vector<std::pair<std::string, std::string>> user_data_variables(
    const std::filesystem::path& folder);

// This test program's own file, for the parts of a test that run in a process of their own.
std::filesystem::path own_program();

// A SIGTERM interrupts a read of standard input instead of ending the process, so that a program
// that serves until its input closes also ends well when it is told to. Windows sends no SIGTERM
// from outside: there such a program ends with its input.
void let_terminate_interrupt_reads();

// Ends this process at once, as a kill from outside would: nothing of it runs any more.
[[noreturn]] void die_now();

// For a case of a table that cannot hold on Windows: true there, after saying so and why.
bool case_cannot_hold_on_windows(std::string_view name, std::string_view why);

}  // namespace picmove::test

#define PICMOVE_SKIP_ON_WINDOWS(why)     \
    if (::picmove::test::on_windows()) { \
        GTEST_SKIP() << (why);           \
    }
