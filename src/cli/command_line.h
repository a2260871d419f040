#pragma once

#include <ostream>

namespace picmove::cli {

// picmove-cli COMMAND ARGS…: runs list, move, folders or uploads, or answers --version and
// --help; anything else gets the usage on err. Returns the command's exit code.
int run_command_line(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace picmove::cli
