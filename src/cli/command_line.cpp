/*
 * Picks the command by the first argument and passes on the arguments after it, with the program's
 * folder for those that take one. The command's own return value goes back unchanged.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_folders.h"
#include "cli/cli_list.h"
#include "cli/move/cli_move.h"
#include "cli/move/cli_uploads.h"
#include "cli/platform.h"

namespace picmove::cli {

int run_command_line(int argc, char** argv, std::ostream& out, std::ostream& err) {
    // For "move a.csv" argc is 3 and args holds just a.csv. With no command argc is 1, and min
    // keeps the start of the range from passing its end.
    const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "list") {
        return run_list(args, out, err);
    }
    if (command == "move") {
        return run_move(args, program_directory(argv[0]), out, err);
    }
    if (command == "folders") {
        return run_folders(args, program_directory(argv[0]), out, err);
    }
    if (command == "uploads") {
        return run_uploads(args, program_directory(argv[0]), out, err);
    }
    if (command == "--version") {
        out << "picmove-cli " PICMOVE_VERSION "\n";
        return 0;
    }
    // The usage asked for is the answer; after a mistake it is the message.
    std::ostream& usage = command == "--help" ? out : err;
    usage << kListUsage << kMoveUsage << kFoldersUsage << kUploadsUsage;
    return command.empty() || command == "--help" ? 0 : 1;
}

}  // namespace picmove::cli
