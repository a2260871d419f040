#pragma once

// Reading a data package into the package text, and the stamp that tells whether it changed since.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace picmove::package {

// The package text of the file's bytes: a file that starts with FF FE is UTF-16LE and is
// converted without its byte-order mark; any other file is GBK already. Either way the text ends
// at its first zero byte (zero character for UTF-16).
std::string package_text_from_bytes(std::string bytes);

// Whether anything but zeros follows the first zero byte (zero character for UTF-16): the package
// text then lacks part of the file, and saving it over the file would throw that part away.
bool holds_text_after_zero(std::string_view bytes);

// What the package file was when its text was read or last saved by us: a run may write its text
// back only over the same file (the same device and inode), unchanged since (size, and time of
// its last change to the nanosecond).
struct PackageStamp {
    std::filesystem::path path;  // as the seller named it
    std::uintmax_t device = 0;
    std::uintmax_t inode = 0;
    std::uintmax_t size = 0;
    std::timespec modified{};

    bool operator==(const PackageStamp& other) const;
};

// The stamp of the file now at path (through symbolic links), or nothing when it is not a
// regular file.
std::optional<PackageStamp> stamp_package(const std::filesystem::path& path);

// True when the file at path is still the one the stamp was taken of, unchanged.
bool is_unchanged(const PackageStamp& stamp, const std::filesystem::path& path);

}  // namespace picmove::package
