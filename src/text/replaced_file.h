#pragma once

// What replacing a file the seller keeps (the package, the options file) must respect: symbolic
// links lead to the file that is replaced and stay links, and a file the seller made read-only is
// not replaced.

#include <filesystem>
#include <optional>

namespace picmove::text {

// The file that path leads to through symbolic links. Nothing when the links go round in a
// circle or cannot be read.
std::optional<std::filesystem::path> file_behind_links(std::filesystem::path path);

// Whether the file is a regular file without its owner's write bit. Renaming over it needs only
// the folder's rights, and the system lets an administrator write anyway, so the bit is what
// tells.
bool is_write_protected(const std::filesystem::path& file);

}  // namespace picmove::text
