#include <iostream>

#include "cli/command_guard.h"
#include "cli/command_line.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return picmove::cli::run_guarded(
        [&] { return picmove::cli::run_command_line(argc, argv, std::cout, std::cerr); },
        std::cerr);
}
