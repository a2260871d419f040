#pragma once

// Reading a whole file that the seller or the program keeps: a package, an options file, a
// picture file, a rule file.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "base/result.h"

namespace picmove::base {

// The bytes of a regular file (through symbolic links) of at most most bytes. Anything else, a
// folder, a pipe or a device that would never end, fails without being read; so does a larger
// file, without being held in memory, and a read the system refuses.
Result<std::string> read_file_bytes(
    const std::filesystem::path& path,
    std::uintmax_t most = std::numeric_limits<std::uintmax_t>::max());

}  // namespace picmove::base
