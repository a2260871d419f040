#include "cli/platform.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace picmove::cli {
namespace {

std::atomic<bool> interrupt_seen{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_interrupt(int) {
    interrupt_seen.store(true);
    std::signal(SIGINT, SIG_DFL);
}

}  // namespace

std::filesystem::path program_directory(const char* argv0) {
    std::error_code error;
    // This link exists on Linux; where reading it fails, the path is built from argv0.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        return program.parent_path();
    }
    return std::filesystem::absolute(argv0 != nullptr ? argv0 : "", error).parent_path();
}

bool standard_error_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

void catch_interrupt() {
    std::signal(SIGINT, &on_interrupt);
}

bool interrupted() {
    return interrupt_seen.load();
}

}  // namespace picmove::cli
