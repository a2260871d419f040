// Rewrites 10,000 distinct rows of a generated package of about 50 MB from five worker threads,
// as a run storing pictures locally does, then saves the package once; compares the time with one
// `cp` of the same file (the best of three), in wall time and in processor time, so that a busy
// machine shows as such and not as a slow rewrite.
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

#include "base/text/digests.h"
#include "engine/rewrite/package_saving.h"
#include "engine/rewrite/package_text.h"
#include "package/memory_address_list.h"
#include "package/package_file.h"
#include "package/package_listing.h"
#include "process_time.h"
#include "rules/rule_list.h"
#include "stopwatch.h"
#include "support/package_generator.h"

namespace {

namespace fs = std::filesystem;
using picmove::bench::children_cpu_seconds;
using picmove::bench::Clock;
using picmove::bench::process_cpu_seconds;
using picmove::bench::seconds_since;

// Wall and processor seconds, either of one cp run or from the start of the rewrite up to a stage.
struct Spent {
    double wall = 0;
    double cpu = 0;
};

std::ostream& operator<<(std::ostream& out, const Spent& spent) {
    return out << spent.wall << " s (processor " << spent.cpu << " s)";
}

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
    std::optional<Spent> cp_spent;
    for (int run = 0; run < 4; ++run) {
        const double cpu_before = children_cpu_seconds();
        const auto start = Clock::now();
        if (std::system(cp.c_str()) != 0) {
            return 1;
        }
        const Spent spent{seconds_since(start), children_cpu_seconds() - cpu_before};
        // The first copy only brings the package into the page cache.
        if (run > 0 && (!cp_spent || spent.wall < cp_spent->wall)) {
            cp_spent = spent;
        }
    }

    engine::PackageText package(listed.package_text);
    const fs::path picture_dir = dir / "bench描述图片";
    std::atomic<std::size_t> next{0};
    const double cpu_start = process_cpu_seconds();
    const auto start = Clock::now();
    const auto spent_so_far = [&] {
        return Spent{seconds_since(start), process_cpu_seconds() - cpu_start};
    };
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < 5; ++t) {
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < rows.size(); i = next++) {
                    const std::string& row = rows[i];
                    const fs::path stored = picture_dir / (base::md5_hex(row.substr(1)) + ".jpg");
                    package.rewrite_row(row, engine::local_picture_address(row[0], stored));
                }
            });
        }
    }
    const Spent recorded = spent_so_far();
    package.read([](const std::string&) {});
    const Spent applied = spent_so_far();
    const package::PackagePlace place{generated.package, dir.string() + "/", "bench"};
    std::optional<engine::SaveResult> saved;
    Spent written;
    Spent on_disk;
    const auto stage = [&](engine::SaveStage reached) {
        if (reached == engine::SaveStage::part_written) {
            written = spent_so_far();
        } else if (reached == engine::SaveStage::written) {
            on_disk = spent_so_far();
        }
    };
    package.read([&](const std::string& text) {
        saved.emplace(engine::save_package(
            text, place, std::nullopt, false, {}, [](auto) {}, stage));
    });
    const Spent total = spent_so_far();

    std::cout << "cp:                    " << *cp_spent << "\n"
              << "rows recorded:         " << recorded << "\n"
              << "rows applied:          " << applied << "\n"
              << "package written:       " << written << "\n"
              << "flushed to disk:       " << on_disk << "\n"
              << "rewrite of all + save: " << total << " ("
              << (package.last_rewrites_in_one_pass() ? "one pass" : "one by one") << ", "
              << (saved->ok() ? "saved" : "not saved") << ")\n"
              << "ratio to cp:           " << total.wall / cp_spent->wall << " wall, "
              << total.cpu / cp_spent->cpu << " processor (target 10)\n";
    if (argc <= 1) {
        fs::remove_all(dir);
    }
    return saved->ok() ? 0 : 1;
}
