#pragma once

// The packages a command names: files as they are, and for a folder every ".csv" file directly in
// it (or below it, when asked), in name order, leaving out what the program writes beside a
// package itself: backups and run reports. A package named twice, by any path, is taken once.

#include <filesystem>
#include <string>
#include <vector>

namespace picmove::cli {

struct PackageInput {
    std::string shown;  // as the command line or the folder gave it (UTF-8)
    std::filesystem::path file;
};

// Whether a file name (UTF-8) is one of the program's own files beside a package.
bool is_program_file_name(const std::string& name);

// The packages of the names in their order; a name that is neither a folder nor anything else
// that exists is kept, so that its run can say it cannot be read.
std::vector<PackageInput> packages_of(const std::vector<std::string>& names, bool recursive);

}  // namespace picmove::cli
