/*
 * Lists generated packages and compares the rows with those the generator planted. Each test
 * writes a package into its own folder with a fixed seed, so a failure can be repeated. The helper
 * list_rows lists it by two routes that must agree, and the result is held against expected_rows
 * or against the same items in another encoding. Most tests do this with protected pictures both
 * off and on, as that switch changes which rows are expected.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "package/memory_address_list.h"
#include "package/package_listing.h"
#include "rules/rule_list.h"
#include "support/package_generator.h"
#include "support/test_folder.h"

namespace picmove::package {
namespace {

namespace fs = std::filesystem;
using testing::expected_rows;
using testing::generate_package;
using testing::PackageEncoding;
using testing::PackageShape;

// Lists the package twice, once into a list and once through a row callback, and returns the rows
// of the first. A difference fails the calling test but does not stop it.
std::vector<std::string> list_rows(const fs::path& package, bool protected_pictures,
                                   bool tmall536 = false) {
    MemoryAddressList list;
    ListingSwitches switches;
    switches.protected_pictures = protected_pictures;
    switches.tmall536 = tmall536;
    const auto result = list_package(
        package, rules::default_rule_patterns(), switches, [](std::string_view) {}, list);
    EXPECT_TRUE(result.package_read);
    // Read row by row, as the command line prints them, the rows are the same.
    std::vector<std::string> read;
    // Each row arrives as a view and is copied into a string, so it stays valid after the callback
    // returns.
    const auto read_result = read_package_rows(
        package, rules::default_rule_patterns(), switches, [](std::string_view) {},
        [&read](std::string_view row) { read.emplace_back(row); });
    EXPECT_EQ(read_result.row_count, result.row_count);
    EXPECT_EQ(read, list.rows());
    return list.rows();
}

class GeneratedPackageTest : public ::testing::Test {
  protected:
    test::TestFolder folder_;
    // The reference is bound to the folder's path, so folder_ has to be declared first: members
    // are initialised in order of declaration.
    const fs::path& dir_ = folder_.path();
};

TEST_F(GeneratedPackageTest, ListsExactlyThePlantedRowsInOrder) {
    const auto generated = generate_package(dir_, "shop", {.items = 2000, .seed = 7});
    // The planted rows are read back from the record on disk, and the size check shows that none
    // were lost on the way.
    const auto planted = testing::read_record(generated.record);
    ASSERT_EQ(planted.size(), generated.planted.size());

    for (const bool protected_pictures : {false, true}) {
        SCOPED_TRACE(protected_pictures ? "with protected pictures" : "without");
        const auto expected = expected_rows(planted, protected_pictures);
        // Guards against a comparison of near-empty lists: 2000 items must give more than ten rows
        // each on average.
        ASSERT_GT(expected.size(), 20000u);
        EXPECT_EQ(list_rows(generated.package, protected_pictures), expected);
    }
}

TEST_F(GeneratedPackageTest, Utf16And536PackagesListLikeTheirGbkTwin) {
    // The three packages share item count and seed and differ in encoding. Their rows can be
    // compared directly only while those two values stay equal.
    const auto gbk = generate_package(dir_, "gbk", {.items = 300, .seed = 3});
    const auto utf16 = generate_package(
        dir_, "utf16", {.items = 300, .encoding = PackageEncoding::utf16le_tsv, .seed = 3});
    const auto tmall536 = generate_package(
        dir_, "tmall536", {.items = 300, .encoding = PackageEncoding::tmall536_tsv, .seed = 3});
    for (const bool protected_pictures : {false, true}) {
        const auto rows = list_rows(gbk.package, protected_pictures);
        // Three empty lists would also be equal, so the first must hold something.
        EXPECT_FALSE(rows.empty());
        EXPECT_EQ(list_rows(utf16.package, protected_pictures), rows);
        EXPECT_EQ(list_rows(tmall536.package, protected_pictures, true), rows);
    }
}

// Packages that other programs write for the Assistant to import: every picture-column entry,
// whatever its name, and the mobile description's pictures are listed.
TEST_F(GeneratedPackageTest, PackageWrittenForImportListsEveryEntry) {
    const auto generated = generate_package(
        dir_, "import", {.items = 300, .seed = 9, .shape = PackageShape::written_for_import});
    std::ifstream file(generated.package, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    // The inner find gives the first line break and the outer one the second, so header holds the
    // first two lines and the commas are counted over both together.
    const std::string header = bytes.substr(0, bytes.find('\n', bytes.find('\n') + 1));
    EXPECT_GE(std::count(header.begin(), header.end(), ','), 59);

    int named_entries = 0;
    int sale_attribute_entries = 0;
    int own_mobile_pictures = 0;
    for (const auto& p : generated.planted) {
        if (p.rule == 4 && p.row.find_first_of("_-") < p.row.find(':')) {
            ++named_entries;
        }
        if (p.rule == 4 && p.row.find(":2:0:1627207:") != std::string::npos) {
            ++sale_attribute_entries;
        }
        if (p.rule == 5 && p.row.starts_with(">")) {
            ++own_mobile_pictures;
        }
    }
    // These floors prove that the seed planted enough of each form. Without them the comparison
    // below could pass with a form absent.
    EXPECT_GT(named_entries, 300);
    EXPECT_GT(sale_attribute_entries, 100);
    EXPECT_GT(own_mobile_pictures, 100);

    for (const bool protected_pictures : {false, true}) {
        SCOPED_TRACE(protected_pictures ? "with protected pictures" : "without");
        EXPECT_EQ(list_rows(generated.package, protected_pictures),
                  expected_rows(generated.planted, protected_pictures));
    }
}

// The shape dense in pictures: eleven per item in every form, and a picture-column entry, in
// about 1.3 KB. Enough items that listing shares out its rows among threads.
TEST_F(GeneratedPackageTest, DensePackageListsEveryForm) {
    const int items = 12000;
    const auto generated = generate_package(
        dir_, "dense", {.items = items, .seed = 5, .shape = PackageShape::dense_pictures});
    // The cast comes before the division, so the average keeps its fraction.
    const double per_item = static_cast<double>(fs::file_size(generated.package)) / items;
    EXPECT_GT(per_item, 1000);
    EXPECT_LT(per_item, 1600);
    // Eleven pictures and one picture-column entry make 12 per item, 144000 rows in all.
    EXPECT_EQ(generated.planted.size(), static_cast<std::size_t>(12 * items));
    for (const bool protected_pictures : {false, true}) {
        SCOPED_TRACE(protected_pictures ? "with protected pictures" : "without");
        EXPECT_EQ(list_rows(generated.package, protected_pictures),
                  expected_rows(generated.planted, protected_pictures));
    }
}

}  // namespace
}  // namespace picmove::package
