// Lists generated packages of four shapes with the default rules beside ripgrep with PCRE2 running
// the same rules over the same file (rg -P -i -o -r '$1' -f RULES PACKAGE > out). Both run as
// programs of their own, each the best of a few runs after a warm-up, so that the figures hold
// the reading of the file, the output and the process as a seller's listing has them. Prints the
// wall and CPU seconds of each, their ratios, the listing's peak resident memory against two
// times the package size plus 50 MB, and where the listing's time goes.
//
// Then the listing's peak memory for one content as GBK, UTF-16 and 5.36 packages.
//
// listing_bench [FOLDER] [MEGABYTES]        (default: a temporary folder, 90 MB per package)
// listing_bench --list PACKAGE [--tmall536] (one listing, as the benchmark runs it)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/files/file_bytes.h"
#include "child_process.h"
#include "listing_packages.h"
#include "package/memory_address_list.h"
#include "package/package_file.h"
#include "package/package_listing.h"
#include "package/rule_matcher.h"
#include "peak_memory.h"
#include "rules/rule_list.h"
#include "stopwatch.h"
#include "support/package_generator.h"

namespace {

namespace fs = std::filesystem;
using picmove::bench::Clock;
using picmove::bench::listing_shapes;
using picmove::bench::ListingShape;
using picmove::bench::seconds_since;
using picmove::bench::spec_of;

constexpr int kRuns = 3;

struct Figures {
    double wall = 0;
    double cpu = 0;
    std::string output;  // the program's standard output
};

double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::optional<Figures> run_once(const std::vector<std::string>& command, const fs::path& out) {
    const double cpu_before = children_cpu_seconds();
    const auto start = Clock::now();
    auto child = picmove::bench::ChildProcess::start(command, out);
    if (!child) {
        return std::nullopt;
    }
    const picmove::bench::ChildEnd end = child->wait(std::chrono::minutes(5));
    Figures figures;
    figures.wall = seconds_since(start);
    figures.cpu = children_cpu_seconds() - cpu_before;
    if (!end.exited || end.exit_code != 0) {
        std::cerr << command[0] << " failed: " << child->error_text() << "\n";
        return std::nullopt;
    }
    std::ifstream file(out, std::ios::binary);
    figures.output.assign(std::istreambuf_iterator<char>(file), {});
    return figures;
}

// The fastest of a few runs after one that warms the page cache and the program.
std::optional<Figures> best_run(const std::vector<std::string>& command, const fs::path& out) {
    std::optional<Figures> best = run_once(command, out);
    for (int i = 0; best && i < kRuns; ++i) {
        std::optional<Figures> next = run_once(command, out);
        if (!next) {
            return std::nullopt;
        }
        if (next->wall < best->wall || i == 0) {
            best = std::move(next);
        }
    }
    return best;
}

// The listing's peak memory for one content as GBK, as UTF-16 and, of the same size as the GBK
// one, as a 5.36 package listed with its cells decoded.
bool print_memory_in_every_encoding(const fs::path& dir, const fs::path& self, double megabytes) {
    using picmove::testing::PackageEncoding;
    const ListingShape& shape = listing_shapes()[0];
    auto gbk = spec_of(shape, PackageEncoding::gbk_csv);
    gbk.items = picmove::bench::items_for(dir, gbk, megabytes);
    auto utf16 = gbk;
    utf16.encoding = PackageEncoding::utf16le_tsv;
    auto tmall536 = spec_of(shape, PackageEncoding::tmall536_tsv);
    tmall536.items = picmove::bench::items_for(dir, tmall536, megabytes);
    struct Encoding {
        const char* name;
        picmove::testing::PackageSpec spec;
        bool decode_cells;
    };
    const Encoding encodings[] = {
        {"GBK", gbk, false}, {"UTF-16", utf16, false}, {"5.36 (--tmall536)", tmall536, true}};
    std::cout << "memory in every encoding (" << shape.name << "):\n";
    for (const Encoding& e : encodings) {
        const auto generated = picmove::testing::generate_package(dir, "memory", e.spec);
        std::vector<std::string> command = {self.string(), "--list", generated.package.string()};
        if (e.decode_cells) {
            command.emplace_back("--tmall536");
        }
        const auto listing = run_once(command, dir / "listing.out");
        if (!listing) {
            return false;
        }
        std::istringstream listed(listing->output);
        int rows = 0;
        double peak_megabytes = 0;
        listed >> rows >> peak_megabytes;
        const double package_megabytes = fs::file_size(generated.package) / 1e6;
        const double memory_limit = 2 * package_megabytes + 50;
        std::cout << "    " << e.name << ": " << package_megabytes << " MB, " << rows
                  << " rows, peak " << peak_megabytes << " MB, " << listing->wall
                  << " s wall (target: at most " << memory_limit << " MB"
                  << (peak_megabytes <= memory_limit ? ", met" : ", NOT MET") << ")\n";
    }
    return true;
}

// Where the listing's time goes: its steps one after the other in this process, each rule alone
// on one thread, and the whole listing, whose rules run side by side.
void print_steps(const fs::path& package, const std::vector<std::string>& rules) {
    using namespace picmove::package;
    const auto quiet = [](std::string_view) {};
    auto start = Clock::now();
    auto bytes = picmove::base::read_file_bytes(package);
    const double read = seconds_since(start);
    start = Clock::now();
    const std::string text =
        prepare_package_text(package_text_from_bytes(std::move(*bytes)), {}, quiet);
    std::cout << "    steps: read " << read << " s, text steps " << seconds_since(start)
              << " s, matching alone";
    for (std::size_t i = 0; i + 1 < rules.size(); ++i) {
        start = Clock::now();
        long found = 0;
        const auto rule = RuleMatcher::compile(rules[i]);
        if (rule &&
            rule->for_each_candidate(text, [&found](std::string_view) { return ++found; })) {
            std::cout << (i == 0 ? " " : ", ") << "rule " << i + 1 << " " << seconds_since(start)
                      << " s";
        }
    }
    MemoryAddressList list;
    start = Clock::now();
    list_package(package, rules, {}, quiet, list);
    std::cout << "; whole listing " << seconds_since(start) << " s\n";
}

// Prints the row count and the peak memory.
int list_only(const fs::path& package, bool tmall536) {
    picmove::package::MemoryAddressList list;
    const auto result = picmove::package::list_package(
        package, picmove::rules::default_rule_patterns(), {.tmall536 = tmall536},
        [](std::string_view) {}, list);
    std::cout << result.row_count << " "
              << picmove::bench::status_mebibytes("VmHWM") * 1024 * 1024 / 1e6 << "\n";
    return result.package_read ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::string_view(argv[1]) == "--list") {
        return list_only(argv[2], argc == 4 && std::string_view(argv[3]) == "--tmall536");
    }
    const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "picmove_bench";
    const double megabytes = argc > 2 ? std::stod(argv[2]) : 90;
    fs::create_directories(dir);
    const auto rg = picmove::bench::program_on_path("rg");
    if (!rg) {
        std::cerr << "ripgrep (rg) is not installed; scripts/deps installs it\n";
        return 1;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");

    const auto rules = picmove::rules::default_rule_patterns();
    const fs::path rule_file = dir / "rules.txt";
    picmove::bench::write_rg_rule_file(rule_file);

    std::cout << std::fixed << std::setprecision(3);
    for (const ListingShape& shape : listing_shapes()) {
        const auto generated = picmove::bench::generate_shape(dir, shape, megabytes);
        const double package_megabytes = fs::file_size(generated.package) / 1e6;
        std::cout << shape.name << ": " << generated.package.string() << ", " << package_megabytes
                  << " MB\n";
        const auto grep = best_run({rg->string(), "-P", "-i", "-o", "-r", "$1", "-f",
                                    rule_file.string(), generated.package.string()},
                                   dir / "rg.out");
        const auto listing =
            best_run({self.string(), "--list", generated.package.string()}, dir / "listing.out");
        if (!grep || !listing) {
            return 1;
        }
        const auto lines = std::count(grep->output.begin(), grep->output.end(), '\n');
        std::istringstream listed(listing->output);
        int rows = 0;
        double peak_megabytes = 0;
        listed >> rows >> peak_megabytes;
        const double memory_limit = 2 * package_megabytes + 50;
        std::cout << "    rg -P:   " << grep->wall << " s wall, " << grep->cpu << " s CPU, "
                  << lines << " lines\n"
                  << "    listing: " << listing->wall << " s wall, " << listing->cpu << " s CPU, "
                  << rows << " rows\n"
                  << "    ratio (listing / rg): wall " << listing->wall / grep->wall << ", CPU "
                  << listing->cpu / grep->cpu << "   (target: at most 1.0)\n"
                  << "    listing peak memory: " << peak_megabytes << " MB (target: at most "
                  << memory_limit << " MB, 2 x the package + 50 MB"
                  << (peak_megabytes <= memory_limit ? ", met" : ", NOT MET") << ")\n";
        print_steps(generated.package, rules);
    }
    if (!print_memory_in_every_encoding(dir, self, megabytes)) {
        return 1;
    }
    std::ifstream load("/proc/loadavg");
    std::string load_text;
    std::getline(load, load_text);
    std::cout << "load average: " << load_text << "\n";
    if (argc <= 1) {
        fs::remove_all(dir);
    }
    return 0;
}
