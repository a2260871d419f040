#pragma once

// What tells one version of a file from another without reading it: which file it is on which
// disk, its size and the moment of its last change, to the nanosecond. A file replaced by a rename
// or written since has another. How the system tells them lives in the file of each system.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace picmove::base {

struct FileIdentity {
    std::uintmax_t device = 0;
    std::uintmax_t file = 0;  // the file's number on its device
    std::uintmax_t size = 0;
    std::int64_t modified_seconds = 0;
    std::int64_t modified_nanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Of the regular file that path leads to through symbolic links; nothing for anything else, or
// for a file the system does not show.
std::optional<FileIdentity> identity_of(const std::filesystem::path& path);

}  // namespace picmove::base
