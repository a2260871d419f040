// Rewrites 10,000 distinct rows of a generated package of about 50 MB from five worker threads,
// as a run storing pictures locally does, then saves the package once; compares the time with one
// `cp` of the same file.
//
// rewrite_bench [FOLDER] [ITEMS]   (default: a temporary folder, 10000 items)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/package_saving.h"
#include "engine/package_text.h"
#include "package/memory_address_list.h"
#include "package/package_file.h"
#include "package/package_listing.h"
#include "rules/rule_list.h"
#include "stopwatch.h"
#include "support/package_generator.h"
#include "text/md5.h"

namespace {

namespace fs = std::filesystem;
using picmove::bench::Clock;
using picmove::bench::seconds_since;

}  // namespace

int main(int argc, char** argv) {
    using namespace picmove;
    const fs::path dir =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "picmove_rewrite_bench";
    const int items = argc > 2 ? std::stoi(argv[2]) : 10000;
    fs::create_directories(dir);

    const auto generated =
        testing::generate_package(dir, "bench", {.items = items, .seed = 7, .filler_bytes = 4000});
    std::cout << "package: " << fs::file_size(generated.package) / 1e6 << " MB\n";

    package::MemoryAddressList list;
    const auto listed = package::list_package(
        generated.package, rules::default_rule_patterns(), {}, [](auto) {}, list);
    std::vector<std::string> rows;
    for (int i = 0; i < list.row_count() && rows.size() < 10000; ++i) {
        if (const std::string row = list.row_text(i); row[0] != '#') {
            rows.push_back(row);
        }
    }
    std::cout << "rows rewritten: " << rows.size() << " of " << listed.row_count << "\n";

    const fs::path copy = dir / "copy.csv";
    const std::string cp = "cp '" + generated.package.string() + "' '" + copy.string() + "'";
    if (std::system(cp.c_str()) != 0) {
        return 1;
    }
    auto start = Clock::now();
    if (std::system(cp.c_str()) != 0) {
        return 1;
    }
    const double cp_seconds = seconds_since(start);

    engine::PackageText package(listed.package_text);
    const fs::path picture_dir = dir / "bench描述图片";
    std::atomic<std::size_t> next{0};
    start = Clock::now();
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < 5; ++t) {
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < rows.size(); i = next++) {
                    const std::string& row = rows[i];
                    const fs::path stored = picture_dir / (text::md5_hex(row.substr(1)) + ".jpg");
                    package.rewrite_row(row, engine::local_picture_address(row[0], stored));
                }
            });
        }
    }
    const double record_seconds = seconds_since(start);
    package.read([](const std::string&) {});
    const double applied_seconds = seconds_since(start);
    const package::PackagePlace place{generated.package, dir.string() + "/", "bench"};
    std::optional<engine::SaveResult> saved;
    package.read([&](const std::string& text) {
        saved.emplace(engine::save_package(text, place, false, {}, [](auto) {}));
    });
    const double total_seconds = seconds_since(start);

    std::cout << "cp:                    " << cp_seconds << " s\n"
              << "rows recorded:         " << record_seconds << " s\n"
              << "rows applied:          " << applied_seconds << " s\n"
              << "rewrite of all + save: " << total_seconds << " s ("
              << (package.last_rewrites_in_one_pass() ? "one pass" : "one by one") << ", "
              << (saved->ok() ? "saved" : "not saved") << ")\n"
              << "ratio:                 " << total_seconds / cp_seconds << " (target 10)\n";
    if (argc <= 1) {
        fs::remove_all(dir);
    }
    return saved->ok() ? 0 : 1;
}
