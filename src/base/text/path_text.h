#pragma once

// Paths as UTF-8 texts. The package's place, the options file and every message hold paths in
// UTF-8, whatever the system's own encoding of file names.

#include <filesystem>
#include <string>
#include <string_view>

namespace picmove::base {

std::filesystem::path utf8_path(std::string_view utf8);

std::string utf8_of(const std::filesystem::path& path);

}  // namespace picmove::base
