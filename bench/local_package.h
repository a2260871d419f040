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

// A big package as the Assistant exports short items, about eleven rows an item, a fifth of them
// the Assistant's own picture files, written as dir/shop.csv: the pictures on other hosts come
// from base_url ("http://127.0.0.1:PORT"), but one in failing_every stays on the generator's
// closed port, so that its row fails at once. Returns the package's path.
std::filesystem::path short_items_package(const std::filesystem::path& dir, int items,
                                          const std::string& base_url, int failing_every);

}  // namespace picmove::bench
