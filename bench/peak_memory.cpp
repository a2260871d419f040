#include "peak_memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace picmove::bench {

double peak_resident_mebibytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux counts it in KiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double status_mebibytes(std::string_view name) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // The colon must follow directly, so that a name does not match a longer field beginning
        // with it.
        if (line.size() > name.size() && line.starts_with(name) && line[name.size()] == ':') {
            // stod skips the blanks and stops at the unit: "VmRSS:   2048 kB" gives 2.
            return std::stod(line.substr(name.size() + 1)) / 1024.0;
        }
    }
    return 0;
}

void reset_peak_resident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

int run_measured(const std::vector<std::string>& command, const std::filesystem::path& peak_file) {
    if (command.empty()) {
        return 127;
    }
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        return 127;
    }
    if (pid == 0) {
        ::execv(arguments[0], arguments.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) {
        return 127;
    }
    std::ofstream(peak_file) << static_cast<double>(usage.ru_maxrss) / 1024.0 << "\n";
    // A program ended by a signal gives 128 plus its number: 137 for SIGKILL (9).
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

double measured_peak_mebibytes(const std::filesystem::path& peak_file) {
    double peak = 0;
    std::ifstream(peak_file) >> peak;
    return peak;
}

}  // namespace picmove::bench
