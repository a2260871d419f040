// Lists a generated package of about 100 MB with the default rules and compares the time with one
// `grep -c 'src='` pass over the same file.
//
// listing_bench [FOLDER] [ITEMS]   (default: a temporary folder, 20000 items)

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "package/memory_address_list.h"
#include "package/package_listing.h"
#include "rules/rule_list.h"
#include "stopwatch.h"
#include "support/package_generator.h"

namespace {

namespace fs = std::filesystem;
using picmove::bench::Clock;
using picmove::bench::seconds_since;

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "picmove_bench";
    const int items = argc > 2 ? std::stoi(argv[2]) : 20000;
    fs::create_directories(dir);

    const auto generated = picmove::testing::generate_package(
        dir, "bench", {.items = items, .seed = 42, .filler_bytes = 4000});
    const auto bytes = fs::file_size(generated.package);
    std::cout << "package: " << generated.package.string() << ", " << bytes / 1e6 << " MB, "
              << generated.planted.size() << " planted addresses\n";

    // Warm the page cache so that both figures measure work, not the disk.
    // grep stops at the first match when its output is /dev/null, so the count goes to a file.
    const std::string grep = "grep -c 'src=' '" + generated.package.string() + "' >'" +
                             (dir / "grep.out").string() + "'";
    if (std::system(grep.c_str()) == -1) {
        return 1;
    }
    auto start = Clock::now();
    if (std::system(grep.c_str()) == -1) {
        return 1;
    }
    const double grep_seconds = seconds_since(start);

    const auto rules = picmove::rules::default_rule_patterns();
    picmove::package::MemoryAddressList list;
    start = Clock::now();
    const auto result = picmove::package::list_package(
        generated.package, rules, {}, [](auto) {}, list);
    const double listing_seconds = seconds_since(start);

    std::cout << "grep -c 'src=': " << grep_seconds << " s\n"
              << "listing:        " << listing_seconds << " s, " << result.row_count << " rows\n"
              << "ratio:          " << listing_seconds / grep_seconds << "\n";
    if (argc <= 1) {
        fs::remove_all(dir);
    }
    return 0;
}
