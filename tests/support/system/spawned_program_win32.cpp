#include <windows.h>

#include <cwchar>

#include "support/system/spawned_program.h"

namespace picmove::test {

namespace {

// What a program that a kill ended, or one that crashed, gives as its exit code: an error
// status of the system's (0xC0000000 and up), as Ctrl+C's STATUS_CONTROL_C_EXIT.
constexpr UINT kKilled = 0xC000013A;

std::wstring wide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                          size);
    return text;
}

// One argument as the C runtime's reading of a command line gives it back whole.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// Ours, with each of the environment's variables set over, as the block CreateProcessW takes.
std::wstring environment_block(const SpawnedProgram::Environment& environment) {
    std::wstring block;
    wchar_t* const ours = ::GetEnvironmentStringsW();
    for (const wchar_t* variable = ours; *variable != L'\0';
         variable += std::wcslen(variable) + 1) {
        const std::wstring_view text(variable);
        bool replaced = false;
        for (const auto& [name, value] : environment) {
            const std::wstring wide_name = wide(name);
            replaced =
                replaced || (text.size() > wide_name.size() &&
                             _wcsnicmp(text.data(), wide_name.c_str(), wide_name.size()) == 0 &&
                             text[wide_name.size()] == L'=');
        }
        if (!replaced) {
            block.append(text) += L'\0';
        }
    }
    ::FreeEnvironmentStringsW(ours);
    for (const auto& [name, value] : environment) {
        block += wide(name + "=" + value) + L'\0';
    }
    return block + L'\0';
}

// The test's own answer to the Ctrl+C it sends its programs, which reaches it too.
BOOL WINAPI keep_running(DWORD event) {
    return event == CTRL_C_EVENT ? TRUE : FALSE;
}

HANDLE output_file(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

struct SpawnedProgram::Process {
    PROCESS_INFORMATION info{};
    std::optional<int> code;  // once it has ended

    ~Process() {
        ::CloseHandle(info.hThread);
        ::CloseHandle(info.hProcess);
    }
};

std::optional<SpawnedProgram> SpawnedProgram::start(std::vector<std::string> command,
                                                    const std::filesystem::path& out,
                                                    const std::filesystem::path& err,
                                                    const Environment& environment) {
    std::wstring line;
    for (const std::string& argument : command) {
        if (!line.empty()) {
            line += L' ';
        }
        append_quoted(line, wide(argument));
    }
    std::wstring block = environment_block(environment);
    const HANDLE out_file = output_file(out);
    const HANDLE err_file = output_file(err);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_file;
    startup.hStdError = err_file;
    auto process = std::make_unique<Process>();
    // In the test's console group: a group of its own would take no Ctrl+C.
    const BOOL created = out_file != INVALID_HANDLE_VALUE && err_file != INVALID_HANDLE_VALUE &&
                         ::CreateProcessW(wide(command.front()).c_str(), line.data(), nullptr,
                                          nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, block.data(),
                                          nullptr, &startup, &process->info);
    for (const HANDLE file : {out_file, err_file}) {
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
        }
    }
    if (!created) {
        return std::nullopt;
    }
    return SpawnedProgram(std::move(process));
}

SpawnedProgram::SpawnedProgram(std::unique_ptr<Process> process) : process_(std::move(process)) {}
SpawnedProgram::SpawnedProgram(SpawnedProgram&&) noexcept = default;
SpawnedProgram& SpawnedProgram::operator=(SpawnedProgram&&) noexcept = default;

SpawnedProgram::~SpawnedProgram() {
    if (process_ && running()) {
        ::TerminateProcess(process_->info.hProcess, kKilled);
        ::WaitForSingleObject(process_->info.hProcess, INFINITE);
    }
}

bool SpawnedProgram::running() {
    if (!process_->code && ::WaitForSingleObject(process_->info.hProcess, 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        ::GetExitCodeProcess(process_->info.hProcess, &code);
        process_->code = code >= 0xC0000000 ? kEndedByKill : static_cast<int>(code);
    }
    return !process_->code;
}

bool SpawnedProgram::end(Ending how) {
    if (!running()) {
        return false;
    }
    if (how == Ending::kill) {
        return ::TerminateProcess(process_->info.hProcess, kKilled) != 0;
    }
    // Wine 8 delivers no Ctrl+Break and no event to one group, only a Ctrl+C to the whole
    // console: every program the test runs, and the test itself, which keeps running.
    static const bool kept = ::SetConsoleCtrlHandler(keep_running, TRUE) != 0;
    return kept && ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
}

bool SpawnedProgram::interrupts_reach_programs() {
    return ::GetConsoleCP() != 0;
}

std::optional<int> SpawnedProgram::wait(std::chrono::milliseconds limit) {
    const DWORD waited =
        ::WaitForSingleObject(process_->info.hProcess, static_cast<DWORD>(limit.count()));
    if (waited != WAIT_OBJECT_0) {
        ::TerminateProcess(process_->info.hProcess, kKilled);
        ::WaitForSingleObject(process_->info.hProcess, INFINITE);
        running();
        return std::nullopt;
    }
    running();
    return process_->code;
}

}  // namespace picmove::test
