#pragma once

// The packages the benchmarks run on: whole files read and written, a generated package's picture
// hosts served by a local server, and the rows listing gives with the default rules.

#include <filesystem>
#include <string>
#include <vector>

namespace picmove::bench {

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The generated package's picture hosts in text, each replaced by base_url followed by "/" and
// the host's name (base_url: "http://127.0.0.1:PORT").
std::string served_locally(std::string text, const std::string& base_url);

// The rows of the package as listing gives them (GBK, marker first).
std::vector<std::string> listed_rows(const std::filesystem::path& package);

}  // namespace picmove::bench
