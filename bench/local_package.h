#pragma once

// The packages the benchmarks run on: whole files read and written, and the rows listing gives
// with the default rules.

#include <filesystem>
#include <string>
#include <vector>

namespace picmove::bench {

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The rows of the package as listing gives them (GBK, marker first).
std::vector<std::string> listed_rows(const std::filesystem::path& package);

}  // namespace picmove::bench
