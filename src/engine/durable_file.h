#pragma once

#include <filesystem>

namespace picmove::engine {

// Asks the system to put a written file's bytes on the disk before the file is renamed over the
// package, so that a power cut cannot leave an empty package behind.
bool flush_file_to_disk(const std::filesystem::path& path);

}  // namespace picmove::engine
