#pragma once

// Reading a whole file that the seller or the program keeps: a package, an options file, a
// picture file, a rule file.

#include <filesystem>
#include <string>

#include "text/result.h"

namespace picmove::text {

// The bytes of a regular file (through symbolic links). Anything else, a folder or a pipe that
// would never end, fails without being read; so does a read the system refuses.
Result<std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace picmove::text
