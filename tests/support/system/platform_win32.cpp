/*
 * Answers the same questions through the Windows API and the C runtime's wide-character calls.
 * Text crosses this boundary as UTF-8 on the tests' side and UTF-16 on the system's, with
 * std::filesystem::path doing the conversion for values. Both the reading and the setting of
 * variables go through the C runtime, so they see the same environment.
 */
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "support/system/platform.h"

namespace picmove::test {

bool on_windows() {
    return true;
}

int process_id() {
    return static_cast<int>(::GetCurrentProcessId());
}

std::optional<std::string> environment_variable(const char* name) {
    // Widens the name char by char with no decoding, so it must be plain ASCII; values may hold
    // any UTF-8.
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = ::_wgetenv(wide_name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    // path turns the UTF-16 value into UTF-8; the char8_t text is then copied into an ordinary
    // string.
    const std::u8string text = std::filesystem::path(value).u8string();
    return std::string(text.begin(), text.end());
}

void set_variable(const char* name, const std::optional<std::string>& value) {
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    // An empty value unsets the variable for the C runtime.
    const std::wstring wide_value =
        value ? std::filesystem::path(std::u8string(value->begin(), value->end())).wstring()
              : std::wstring();
    ::_wputenv_s(wide_name.c_str(), wide_value.c_str());
}

std::vector<std::pair<std::string, std::string>> user_data_variables(
    const std::filesystem::path& folder) {
    const std::u8string text = folder.u8string();
    const std::string utf8(text.begin(), text.end());
    return {{"APPDATA", utf8}, {"LOCALAPPDATA", utf8}};
}

std::filesystem::path own_program() {
    std::wstring name(MAX_PATH, L'\0');
    // The buffer doubles from MAX_PATH (260) to 33280 characters on the eighth attempt, enough for
    // the longest path Windows allows.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        // A name that does not fit is cut and the returned length equals the buffer size, so only
        // a smaller length proves it whole. That length leaves out the terminating null, and
        // resize trims to it.
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
    return {};
}

void let_terminate_interrupt_reads() {}

void die_now() {
    // The code of a program that a kill ended (see spawned_program_win32.cpp).
    constexpr UINT kKilled = 0xC000013A;
    ::TerminateProcess(::GetCurrentProcess(), kKilled);
    ::ExitProcess(kKilled);
}

// The skip is printed by hand because GTEST_SKIP would end the whole test, not one case of its
// table.
bool case_cannot_hold_on_windows(std::string_view name, std::string_view why) {
    std::cout << "[ SKIPPED  ] case \"" << name << "\" on Windows: " << why << std::endl;
    return true;
}

}  // namespace picmove::test
