#pragma once

// What the command line needs from the system it runs on: where the program lies (its options
// folder is beside it), whether standard error is a terminal (for a progress line drawn in
// place), and the signals that would end the process caught, so that a run can save first. What
// differs between systems lives in the file of each system.

#include <filesystem>

namespace picmove::cli {

// The folder of the running program; argv0 serves where the system does not say.
std::filesystem::path program_directory(const char* argv0);

bool standard_error_is_terminal();

// From now on Ctrl+C, SIGTERM and SIGHUP (the terminal closed), on Windows Ctrl+C, Ctrl+Break and
// the console's closing, no longer end the process: each only counts, and the run stops and saves.
// A lost terminal or reader of standard error no longer ends the process either, so a save under
// way is never cut off; Windows ends the process a few seconds after its console closes.
void catch_stop_signals();
// How many of those signals have come since.
int stop_signals_seen();

}  // namespace picmove::cli
