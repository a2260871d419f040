#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "cli/platform.h"

namespace picmove::cli {
namespace {

std::atomic<int> stop_signals{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int) {
    stop_signals.fetch_add(1);
}

}  // namespace

std::filesystem::path program_directory(const char* argv0) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        return program.parent_path();
    }
    return std::filesystem::absolute(argv0 != nullptr ? argv0 : "", error).parent_path();
}

bool standard_error_is_terminal() {
    return isatty(fileno(stderr)) != 0;
}

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = &on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a signal must not make a write of the package fail half-way.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

int stop_signals_seen() {
    return stop_signals.load();
}

}  // namespace picmove::cli
