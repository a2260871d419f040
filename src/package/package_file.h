#pragma once

// Reading a data package into the package text, and the paths that choosing a package sets.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace picmove::package {

// The whole file, or nothing when it is missing or cannot be read.
std::optional<std::string> read_package_bytes(const std::filesystem::path& path);

// The package text (GBK) of the file's bytes: a file that starts with FF FE is UTF-16LE and is
// converted without its byte-order mark; any other file is GBK already. Either way the text ends
// at its first zero byte.
std::string package_text_from_bytes(std::string bytes);

// What choosing a file sets. The path is the text the path box shows, the directory is the path up
// to and including its last separator, the base name the file name without its last extension.
struct PackageChoice {
    std::string path;
    std::string directory;
    std::string base_name;

    // False for a name without extension inside a folder whose path has a "."; the path box is
    // then emptied and the seller told "请检查文件名是否正确！".
    bool valid() const { return !base_name.empty(); }
};

PackageChoice choose_package(std::string_view chosen_path,
                             char separator = std::filesystem::path::preferred_separator);

}  // namespace picmove::package
