#include <windows.h>

#include <atomic>
#include <string>
#include <system_error>

#include "base/text/path_text.h"
#include "cli/platform.h"

namespace picmove::cli {
namespace {

std::atomic<int> stop_signals{0};
static_assert(std::atomic<int>::is_always_lock_free);

// How long the console's closing, the user's logging off or the system's shutting down may wait
// for the save: Windows ends the process about five seconds after any of them, whatever it does.
constexpr DWORD kEndingGrace = 5000;

// Called on a thread of its own. Ctrl+C and Ctrl+Break only count. Windows ends the process as soon
// as the handler returns from any other event, so the handler does not return: the run stops and
// saves as after Ctrl+C, the command returns and ends the process, and this thread with it; only a
// save that takes longer than Windows waits is cut off.
BOOL WINAPI on_console_event(DWORD event) {
    stop_signals.fetch_add(1);
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        ::Sleep(kEndingGrace);
    }
    return TRUE;
}

}  // namespace

std::filesystem::path program_directory(const char* argv0) {
    std::wstring name(MAX_PATH, L'\0');
    // Each try doubles the room: a path of the system has at most 32767 characters.
    for (int tries = 0; tries < 8; ++tries) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            break;
        }
        if (length < name.size()) {
            name.resize(length);
            return std::filesystem::path(name).parent_path();
        }
        name.resize(name.size() * 2);
    }
    std::error_code error;
    return std::filesystem::absolute(base::utf8_path(argv0 != nullptr ? argv0 : ""), error)
        .parent_path();
}

// A console that reads the escape sequences the progress line is drawn with: main asked for them
// (base::show_utf8_on_console), and only consoles since Windows 10 have them.
bool standard_error_is_terminal() {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0 &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// A write to a pipe whose reader has gone fails on Windows without ending the process.
void catch_stop_signals() {
    ::SetConsoleCtrlHandler(&on_console_event, TRUE);
}

int stop_signals_seen() {
    return stop_signals.load();
}

}  // namespace picmove::cli
