#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_folders.h"
#include "cli/cli_list.h"
#include "cli/cli_move.h"
#include "cli/cli_uploads.h"
#include "cli/command_guard.h"
#include "cli/platform.h"

namespace {

int run_command(int argc, char** argv) {
    const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "list") {
        return picmove::cli::run_list(args, std::cout, std::cerr);
    }
    if (command == "move") {
        return picmove::cli::run_move(args, picmove::cli::program_directory(argv[0]), std::cout,
                                      std::cerr);
    }
    if (command == "folders") {
        return picmove::cli::run_folders(args, picmove::cli::program_directory(argv[0]), std::cout,
                                         std::cerr);
    }
    if (command == "uploads") {
        return picmove::cli::run_uploads(args, picmove::cli::program_directory(argv[0]), std::cout,
                                         std::cerr);
    }
    if (command == "--version") {
        std::cout << "picmove-cli " PICMOVE_VERSION "\n";
        return 0;
    }
    // The usage asked for is the answer; after a mistake it is the message.
    std::ostream& usage = command == "--help" ? std::cout : std::cerr;
    usage << picmove::cli::kListUsage << picmove::cli::kMoveUsage << picmove::cli::kFoldersUsage
          << picmove::cli::kUploadsUsage;
    return command.empty() || command == "--help" ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return picmove::cli::run_guarded([&] { return run_command(argc, argv); }, std::cerr);
}
