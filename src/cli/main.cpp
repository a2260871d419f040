/*
 * Prepares the streams and the arguments, then runs the command line under the guard, whose result
 * becomes the exit code.
 */
#include <iostream>

#include "base/system/console.h"
#include "cli/command_guard.h"
#include "cli/command_line.h"

int main(int argc, char** argv) {
    // Must precede all output on the standard streams.
    std::ios::sync_with_stdio(false);
    picmove::base::show_utf8_on_console();
    picmove::base::Utf8Arguments arguments(argc, argv);
    return picmove::cli::run_guarded(
        [&] {
            return picmove::cli::run_command_line(arguments.argc(), arguments.argv(), std::cout,
                                                  std::cerr);
        },
        std::cerr);
}
