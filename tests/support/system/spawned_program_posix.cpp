/*
 * Starts programs with posix_spawn and follows them by process id until waitpid has collected
 * them. The collected status is the state that the methods share: once it is set, the id is no
 * longer signalled or waited for. Checking for the end, sending a signal and waiting therefore go
 * through running(), which does the collecting. A program still uncollected when its object goes
 * is killed and reaped.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "support/system/spawned_program.h"
#include "support/wait_until.h"

namespace picmove::test {

// status is waitpid's raw value, which wait() decodes. While it is empty the process, even if
// dead, still holds its pid.
struct SpawnedProgram::Process {
    pid_t pid = -1;
    std::optional<int> status;  // once collected
};

namespace {

int signal_of(Ending how) {
    switch (how) {
        case Ending::interrupt:
            return SIGINT;
        case Ending::terminate:
            return SIGTERM;
        case Ending::hang_up:
            return SIGHUP;
        case Ending::kill:
            break;
    }
    return SIGKILL;
}

// Ours, with each of the environment's variables set over.
std::vector<std::string> environment_with(const SpawnedProgram::Environment& environment) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view text(*variable);
        bool replaced = false;
        for (const auto& [name, value] : environment) {
            // The name must be followed directly by '='. For PATH, "PATH=/bin" is replaced because
            // text[4] is '=', but "PATHEXT=x" is kept because text[4] is 'E'.
            replaced = replaced || (text.starts_with(name) && text.size() > name.size() &&
                                    text[name.size()] == '=');
        }
        if (!replaced) {
            variables.emplace_back(text);
        }
    }
    for (const auto& [name, value] : environment) {
        variables.push_back(name + "=" + value);
    }
    return variables;
}

// Builds the null-terminated array that posix_spawn expects. The pointers lead into texts, which
// must stay alive and unchanged while they are used.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::optional<SpawnedProgram> SpawnedProgram::start(std::vector<std::string> command,
                                                    const std::filesystem::path& out,
                                                    const std::filesystem::path& err,
                                                    const Environment& environment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened in the child only, emptying any old file; the test's own
    // output is unaffected.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv = pointers_to(command);
    // Kept in a named variable because envp points into its strings until posix_spawn returns.
    std::vector<std::string> variables = environment_with(environment);
    std::vector<char*> envp = pointers_to(variables);
    pid_t child = 0;
    // posix_spawn takes the path as given, without searching PATH, and returns an error number
    // rather than setting errno.
    const int spawned =
        posix_spawn(&child, command.front().c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return std::nullopt;
    }
    auto process = std::make_unique<Process>();
    process->pid = child;
    return SpawnedProgram(std::move(process));
}

SpawnedProgram::SpawnedProgram(std::unique_ptr<Process> process) : process_(std::move(process)) {}
SpawnedProgram::SpawnedProgram(SpawnedProgram&&) noexcept = default;
SpawnedProgram& SpawnedProgram::operator=(SpawnedProgram&&) noexcept = default;

SpawnedProgram::~SpawnedProgram() {
    // A moved-from object has no process_, and a collected program's pid may already belong to
    // another process, so neither is signalled. waitpid after the kill keeps a zombie from staying
    // behind.
    if (process_ && !process_->status) {
        ::kill(process_->pid, SIGKILL);
        ::waitpid(process_->pid, nullptr, 0);
    }
}

bool SpawnedProgram::running() {
    if (!process_->status) {
        int status = 0;
        // WNOHANG returns 0 while the program runs and its pid once it has ended. That answer can
        // be had only once, so the status is stored for later calls.
        if (::waitpid(process_->pid, &status, WNOHANG) == process_->pid) {
            process_->status = status;
        }
    }
    return !process_->status;
}

bool SpawnedProgram::end(Ending how) {
    // running() goes first so that no signal is sent to a pid already collected and perhaps
    // reused.
    return running() && ::kill(process_->pid, signal_of(how)) == 0;
}

bool SpawnedProgram::interrupts_reach_programs() {
    return true;
}

std::optional<int> SpawnedProgram::wait(std::chrono::milliseconds limit) {
    // Polls running() until the limit. On a timeout SIGKILL cannot be ignored, so the blocking
    // waitpid returns, and storing the status keeps the destructor from signalling again.
    if (!wait_until([&] { return !running(); }, limit)) {
        ::kill(process_->pid, SIGKILL);
        int status = 0;
        ::waitpid(process_->pid, &status, 0);
        process_->status = status;
        return std::nullopt;
    }
    // Only a normal exit has an exit code: exit(3) gives 3, a death by signal gives kEndedByKill.
    return WIFEXITED(*process_->status) ? WEXITSTATUS(*process_->status) : kEndedByKill;
}

}  // namespace picmove::test
