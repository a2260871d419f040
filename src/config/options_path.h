#pragma once

// Where options.ini lives: the "options" folder beside the program when the program may write
// there, else the user's configuration folder; a path given on the command line wins over both.

#include <filesystem>
#include <optional>

namespace picmove::config {

std::filesystem::path options_file_path(const std::filesystem::path& program_dir,
                                        const std::optional<std::filesystem::path>& given);

// The user's configuration folder for picmove.
std::filesystem::path user_config_dir();

// True when a file can be created in dir (which must exist).
bool can_write_in(const std::filesystem::path& dir);

}  // namespace picmove::config
