// The packages a folder gives, with real files in a temporary folder.

#include "cli/package_inputs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/text/path_text.h"
#include "support/system/file_kinds.h"
#include "support/test_folder.h"

namespace picmove::cli {
namespace {

namespace fs = std::filesystem;

// Each ".csv" of a folder is a package unless it carries a report's name, or a backup's name
// (the time written as saving writes it) beside a file of the backup's base name; a seller's own
// file that only looks like one is a package.
TEST(PackageInputs, AFolderGivesEveryCsvButTheProgramsOwnAndSaysWhyItSkipsOne) {
    const test::TestFolder folder;
    struct Case {
        const char* name;
        const char* why;  // nothing: taken as a package
    };
    const char* const backup = "这是本程序做的备份";
    const char* const report = "这是搬家报告";
    std::vector<Case> cases = {
        {"a.csv", nullptr},
        {"B.CSV", nullptr},
        {"c.Csv", nullptr},
        // 9:57:10, 20:02:04 (or 2:00:24), and a second backup of one second.
        {"a_95710备份.csv", backup},
        {"a_2024备份.csv", backup},
        {"a_95710备份_2.csv", backup},
        // No package of that base name beside it.
        {"店铺_2024备份.csv", nullptr},
        // No time: minute 99, seven digits, a number the backup never gives.
        {"a_9999备份.csv", nullptr},
        {"a_1234567备份.csv", nullptr},
        {"a_95710备份_0.csv", nullptr},
        {"a_95710备份_101.csv", nullptr},
        // The backup of a package that is no ".csv".
        {"t_000备份.csv", backup},
        {"a_搬家报告.csv", report},
        {"a_搬家报告_2.csv", report},
        {"a_搬家报告_1.csv", nullptr},
        {"pipe.csv", "不是普通文件"},
    };
    std::erase_if(cases, [](const Case& c) {
        return std::string_view(c.name) == "pipe.csv" &&
               test::case_cannot_hold(c.name, {.fifo = true});
    });
    for (const Case& c : cases) {
        const fs::path file = folder.path() / base::utf8_path(c.name);
        if (std::string_view(c.name) == "pipe.csv") {
            test::make_fifo(file);
        } else {
            std::ofstream(file) << "title\r\n";
        }
    }
    std::ofstream(folder.path() / "t.txt") << "title\r\n";
    std::ofstream(folder.path() / "notes.txt") << "no package";
    fs::create_directory(folder.path() / "old.csv");

    const PackageInputs inputs = packages_of({base::utf8_of(folder.path())}, false);
    std::ostringstream packages;
    for (const PackageInput& input : inputs.packages) {
        packages << base::utf8_of(input.file.filename()) << "\n";
    }
    std::ostringstream skipped;
    for (const SkippedFile& file : inputs.skipped) {
        skipped << base::utf8_of(base::utf8_path(file.shown).filename()) << " " << file.why << "\n";
    }
    std::vector<Case> in_order = cases;
    std::sort(in_order.begin(), in_order.end(),
              [](const Case& a, const Case& b) { return std::string(a.name) < b.name; });
    std::ostringstream expected_packages;
    std::ostringstream expected_skipped;
    for (const Case& c : in_order) {
        if (c.why) {
            expected_skipped << c.name << " " << c.why << "\n";
        } else {
            expected_packages << c.name << "\n";
        }
    }
    EXPECT_EQ(packages.str(), expected_packages.str());
    EXPECT_EQ(skipped.str(), expected_skipped.str());

    // A file named on the command line is taken as it is.
    const std::string named = base::utf8_of(folder.path() / base::utf8_path("a_95710备份.csv"));
    const PackageInputs taken = packages_of({named}, false);
    ASSERT_EQ(taken.packages.size(), 1u);
    EXPECT_EQ(taken.packages[0].shown, named);
    EXPECT_TRUE(taken.skipped.empty());
}

}  // namespace
}  // namespace picmove::cli
