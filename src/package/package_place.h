#pragma once

// Where the package is: its file, and the folder and base name that its picture folder and its
// backups are named after. Choosing a package sets it; a run stores, backs up and saves by it.

#include <filesystem>
#include <string>
#include <string_view>

namespace picmove::package {

struct PackagePlace {
    std::filesystem::path file;
    std::string directory;  // UTF-8, up to and including the last separator
    std::string base_name;  // UTF-8, the file name without its last extension

    // False for a name without extension inside a folder whose path has a "."; the path box is
    // then emptied and the seller told "请检查文件名是否正确！".
    bool valid() const { return !base_name.empty(); }
};

// The place of the file chosen (UTF-8, as the path box shows it); a path without any "." gets
// ".csv". An invalid choice has no file.
PackagePlace choose_package(std::string_view chosen_path,
                            char separator = std::filesystem::path::preferred_separator);

}  // namespace picmove::package
