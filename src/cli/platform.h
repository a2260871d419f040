#pragma once

// What the command line needs from the system it runs on: where the program lies (its options
// folder is beside it), whether standard error is a terminal (for a progress line drawn in
// place), and Ctrl+C caught instead of ending the process.

#include <filesystem>

namespace picmove::cli {

// The folder of the running program; argv0 serves where the system does not say.
std::filesystem::path program_directory(const char* argv0);

bool standard_error_is_terminal();

// From now on the first Ctrl+C only sets the flag that interrupted() reads; a second one ends
// the process as usual.
void catch_interrupt();
bool interrupted();

}  // namespace picmove::cli
