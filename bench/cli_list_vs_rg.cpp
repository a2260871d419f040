// picmove-cli list beside ripgrep with PCRE2 on the same rules, each a program of its own that
// writes its rows to a file, as a seller runs them:
//
//     picmove-cli list PACKAGE > out
//     rg -P -i -o -r '$1' -f RULES PACKAGE > out
//
// on listing_bench's four shapes of generated package and a fifth, the picture-dense export that
// the command line prints most rows for: eight packages dense in pictures, each of its own seed,
// in one file. Per shape 15 pairs after a warm-up pair, the two in turn and which of them starts
// a pair alternating, so that a machine whose speed drifts weighs on both alike; prints the
// medians of each program's wall and CPU seconds and the medians of the per-pair ratios against
// their targets (wall at most 0.8 of rg's, CPU at most 1.0).
//
// First, on small packages of the five shapes, that rg reads the rules the listing runs: rg, one
// rule at a time over the package text as listing prepares it ("\" http" repaired, "_.webp"
// taken out), gives picmove-cli's rows once listing's own steps are applied to its matches (the
// empty ones and those of hyperlinks and item pages dropped, "#" before a picture-column entry,
// rules in order, the first of each row text kept). The timed rg reads the package itself with
// all rules at once, as one pattern: its $1 is the first rule's sub-match, so the matches of the
// other rules print as empty lines, and it prints every match where picmove-cli prints distinct
// rows. The line counts are printed beside the row counts for that reason, not compared.
//
// cli_list_vs_rg [FOLDER] [MEGABYTES] [--cli PROGRAM]
//     (default: a temporary folder, 90 MB per package, the picmove-cli built beside)

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "child_process.h"
#include "listing_packages.h"
#include "local_package.h"
#include "package/package_file.h"
#include "package/package_listing.h"
#include "rules/rule_list.h"
#include "stopwatch.h"
#include "support/package_generator.h"

namespace {

namespace fs = std::filesystem;
using picmove::bench::Clock;
using picmove::bench::ListingShape;
using picmove::bench::seconds_since;

constexpr int kPairs = 15;
constexpr int kCopies = 8;
constexpr double kWallTarget = 0.8;
constexpr double kCpuTarget = 1.0;

struct Run {
    double wall = 0;
    double cpu = 0;
};

std::optional<Run> run_once(const std::vector<std::string>& command, const fs::path& out) {
    const auto start = Clock::now();
    auto child = picmove::bench::ChildProcess::start(command, out);
    if (!child) {
        std::cerr << command[0] << " cannot be started\n";
        return std::nullopt;
    }
    const picmove::bench::ChildEnd end = child->wait(std::chrono::minutes(5));
    const Run run{seconds_since(start), end.cpu_seconds};
    if (!end.exited || end.exit_code != 0) {
        std::cerr << command[0] << " failed: " << child->error_text() << "\n";
        return std::nullopt;
    }
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The picture-dense export: copies of a dense package, each of its own seed, one after the
// other with the header lines once.
fs::path generate_copies(const fs::path& dir, double megabytes, int items_per_copy) {
    const ListingShape& dense = picmove::bench::listing_shapes().back();
    auto spec = picmove::bench::spec_of(dense, picmove::testing::PackageEncoding::gbk_csv);
    if (items_per_copy == 0) {
        items_per_copy = picmove::bench::items_for(dir, spec, megabytes) / kCopies;
    }
    spec.items = items_per_copy;
    std::string text;
    for (int copy = 0; copy < kCopies; ++copy) {
        spec.seed = 42 + static_cast<std::uint32_t>(copy);
        const auto generated = picmove::testing::generate_package(dir, "copy", spec);
        const std::string bytes = picmove::bench::read_file(generated.package);
        std::size_t items_start = 0;
        for (int header_line = 0; copy > 0 && header_line < 3; ++header_line) {
            items_start = bytes.find('\n', items_start) + 1;
        }
        text.append(bytes, items_start);
    }
    const fs::path joined = dir / "copies.csv";
    picmove::bench::write_file(joined, text);
    return joined;
}

struct Package {
    std::string name;
    fs::path path;
};

std::vector<Package> generate_all(const fs::path& dir, double megabytes, bool small) {
    constexpr int kSmallItems = 150;
    std::vector<Package> packages;
    for (const ListingShape& shape : picmove::bench::listing_shapes()) {
        if (small) {
            auto spec = picmove::bench::spec_of(shape, picmove::testing::PackageEncoding::gbk_csv);
            spec.items = kSmallItems;
            packages.push_back(
                {shape.name,
                 picmove::testing::generate_package(dir, shape.file_name, spec).package});
        } else {
            packages.push_back(
                {shape.name, picmove::bench::generate_shape(dir, shape, megabytes).package});
        }
    }
    packages.push_back({"the command line's picture-dense export (" + std::to_string(kCopies) +
                            " dense packages in one)",
                        generate_copies(dir, megabytes, small ? kSmallItems / kCopies : 0)});
    return packages;
}

std::optional<std::string> output_of(const std::vector<std::string>& command, const fs::path& out) {
    if (!run_once(command, out)) {
        return std::nullopt;
    }
    return picmove::bench::read_file(out);
}

// The rows picmove-cli prints for the package, from rg's matches of one rule at a time.
std::optional<std::string> rows_from_rg(const fs::path& dir, const fs::path& rg,
                                        const fs::path& package) {
    const std::vector<std::string> rules = picmove::rules::default_rule_patterns();
    const fs::path prepared = dir / "prepared.txt";
    picmove::bench::write_file(
        prepared, picmove::package::prepare_package_text(
                      picmove::package::package_text_from_bytes(picmove::bench::read_file(package)),
                      {}, [](std::string_view) {}));
    std::string rows;
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i + 1 < rules.size(); ++i) {
        const fs::path rule_file = dir / "one_rule.txt";
        picmove::bench::write_file(rule_file, rules[i] + "\n");
        const auto matches = output_of({rg.string(), "-P", "-i", "-o", "-r", "$1", "-f",
                                        rule_file.string(), prepared.string()},
                                       dir / "rg_rule.out");
        if (!matches) {
            return std::nullopt;
        }
        for (const std::string& match : lines_of(*matches)) {
            if (match.empty() || picmove::base::contains(match, "href") ||
                picmove::base::contains(match, "item.tao")) {
                continue;
            }
            const std::string row = (picmove::base::contains(match, "|") ? "#" : "") + match;
            if (seen.insert(row).second) {
                rows += picmove::base::gbk_to_utf8(row) + "\n";
            }
        }
    }
    return rows;
}

bool rows_agree(const fs::path& dir, const fs::path& rg, const fs::path& cli) {
    std::cout << "rows of small packages, picmove-cli against rg one rule at a time:\n";
    for (const Package& package : generate_all(dir, 0, true)) {
        const auto listed =
            output_of({cli.string(), "list", package.path.string()}, dir / "cli_small.out");
        const auto expected = rows_from_rg(dir, rg, package.path);
        if (!listed || !expected) {
            return false;
        }
        const auto rows = lines_of(*listed);
        std::cout << "    " << package.name << ": " << rows.size() << " rows, "
                  << (*listed == *expected ? "the same" : "NOT THE SAME") << "\n";
        if (*listed != *expected) {
            const auto wanted = lines_of(*expected);
            const auto differ =
                std::mismatch(rows.begin(), rows.end(), wanted.begin(), wanted.end());
            std::cout << "    first difference: picmove-cli \""
                      << (differ.first != rows.end() ? *differ.first : "") << "\", from rg \""
                      << (differ.second != wanted.end() ? *differ.second : "") << "\"\n";
            return false;
        }
    }
    return true;
}

const char* verdict(double ratio, double target) {
    return ratio <= target ? "met" : "NOT MET";
}

bool compare(const Package& package, const fs::path& dir, const fs::path& rg,
             const fs::path& rule_file, const fs::path& cli) {
    const std::vector<std::string> listing = {cli.string(), "list", package.path.string()};
    const std::vector<std::string> grep = {
        rg.string(), "-P", "-i", "-o", "-r", "$1", "-f", rule_file.string(), package.path.string()};
    std::vector<double> cli_wall, cli_cpu, rg_wall, rg_cpu, wall_ratios, cpu_ratios;
    // Pair 0 warms the page cache and both programs.
    for (int pair = 0; pair <= kPairs; ++pair) {
        std::optional<Run> ours;
        std::optional<Run> theirs;
        if (pair % 2 == 0) {
            ours = run_once(listing, dir / "cli.out");
            theirs = run_once(grep, dir / "rg.out");
        } else {
            theirs = run_once(grep, dir / "rg.out");
            ours = run_once(listing, dir / "cli.out");
        }
        if (!ours || !theirs) {
            return false;
        }
        if (pair == 0) {
            continue;
        }
        cli_wall.push_back(ours->wall);
        cli_cpu.push_back(ours->cpu);
        rg_wall.push_back(theirs->wall);
        rg_cpu.push_back(theirs->cpu);
        wall_ratios.push_back(ours->wall / theirs->wall);
        cpu_ratios.push_back(ours->cpu / theirs->cpu);
    }
    const std::string rows = picmove::bench::read_file(dir / "cli.out");
    const std::string matches = picmove::bench::read_file(dir / "rg.out");
    const auto empty_lines = std::ranges::count(lines_of(matches), std::string());
    const double wall_ratio = median(wall_ratios);
    const double cpu_ratio = median(cpu_ratios);
    std::cout << package.name << ": " << package.path.string() << ", "
              << static_cast<double>(fs::file_size(package.path)) / 1e6 << " MB\n"
              << "    picmove-cli list: " << median(cli_wall) << " s wall, " << median(cli_cpu)
              << " s CPU, " << std::ranges::count(rows, '\n') << " rows\n"
              << "    rg -P:            " << median(rg_wall) << " s wall, " << median(rg_cpu)
              << " s CPU, " << std::ranges::count(matches, '\n') << " lines (" << empty_lines
              << " of them empty)\n"
              << "    picmove-cli / rg, median of " << kPairs << " pairs: wall " << wall_ratio
              << " (target: at most " << kWallTarget << ", " << verdict(wall_ratio, kWallTarget)
              << "), CPU " << cpu_ratio << " (target: at most " << kCpuTarget << ", "
              << verdict(cpu_ratio, kCpuTarget) << ")\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    fs::path cli = PICMOVE_CLI;
    if (const auto at = std::ranges::find(args, "--cli");
        at != args.end() && at + 1 != args.end()) {
        cli = *(at + 1);
        args.erase(at, at + 2);
    }
    const bool own_dir = args.empty();
    const fs::path dir = !own_dir ? fs::path(args[0]) : fs::temp_directory_path() / "picmove_bench";
    const double megabytes = args.size() > 1 ? std::stod(args[1]) : 90;
    fs::create_directories(dir);
    const auto rg = picmove::bench::program_on_path("rg");
    if (!rg) {
        std::cerr << "ripgrep (rg) is not installed; scripts/deps installs it\n";
        return 1;
    }
    const fs::path rule_file = dir / "rules.txt";
    picmove::bench::write_rg_rule_file(rule_file);

    std::cout << std::fixed << std::setprecision(3) << "picmove-cli: " << cli.string() << "\n";
    if (!rows_agree(dir, *rg, cli)) {
        return 1;
    }
    for (const Package& package : generate_all(dir, megabytes, false)) {
        if (!compare(package, dir, *rg, rule_file, cli)) {
            return 1;
        }
    }
    std::ifstream load("/proc/loadavg");
    std::string load_text;
    std::getline(load, load_text);
    std::cout << "load average: " << load_text << "\n";
    if (own_dir) {
        fs::remove_all(dir);
    }
    return 0;
}
