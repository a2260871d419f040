#pragma once

// Where options.ini lives: the "options" folder beside the program when the program may write
// there, else the user's configuration folder; a path given on the command line wins over both.
// An installed program never writes beside itself, even when it may (as root): its folder is
// shared by every user and belongs to the package manager.

#include <filesystem>
#include <optional>

namespace picmove::config {

// Empty when the program is installed and the system names no configuration folder for the
// user: the options then keep their defaults and cannot be saved.
std::filesystem::path options_file_path(const std::filesystem::path& program_dir,
                                        const std::optional<std::filesystem::path>& given);

// True when program_dir is the "bin" folder of an install prefix that holds picmove's metainfo,
// as cmake --install and the Debian package lay it out; a build folder or a copied folder is not.
bool installed_program(const std::filesystem::path& program_dir);

// The user's configuration folder for picmove.
std::filesystem::path user_config_dir();

// True when a file can be created in dir (which must exist).
bool can_write_in(const std::filesystem::path& dir);

}  // namespace picmove::config
