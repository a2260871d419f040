#include <gtest/gtest.h>

#include <filesystem>

#include "package/memory_address_list.h"
#include "package/package_listing.h"
#include "service/rule_list.h"
#include "support/package_generator.h"

namespace picmove::package {
namespace {

namespace fs = std::filesystem;
using testing::expected_rows;
using testing::generate_package;
using testing::PackageEncoding;

std::vector<std::string> list_rows(const fs::path& package, bool protected_pictures) {
    MemoryAddressList list;
    ListingSwitches switches;
    switches.protected_pictures = protected_pictures;
    const auto result = list_package(
        package, service::default_rule_patterns(), switches, [](std::string_view) {}, list);
    EXPECT_TRUE(result.package_read);
    return list.rows();
}

class GeneratedPackageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("picmove_generated_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(GeneratedPackageTest, ListsExactlyThePlantedRowsInOrder) {
    const auto generated = generate_package(dir_, "shop", {.items = 2000, .seed = 7});
    const auto planted = testing::read_record(generated.record);
    ASSERT_EQ(planted.size(), generated.planted.size());

    for (const bool protected_pictures : {false, true}) {
        SCOPED_TRACE(protected_pictures ? "with protected pictures" : "without");
        const auto expected = expected_rows(planted, protected_pictures);
        ASSERT_GT(expected.size(), 20000u);
        EXPECT_EQ(list_rows(generated.package, protected_pictures), expected);
    }
}

TEST_F(GeneratedPackageTest, Utf16PackageListsLikeItsGbkTwin) {
    const auto gbk = generate_package(dir_, "gbk", {.items = 300, .seed = 3});
    const auto utf16 = generate_package(
        dir_, "utf16", {.items = 300, .encoding = PackageEncoding::utf16le_tsv, .seed = 3});
    for (const bool protected_pictures : {false, true}) {
        const auto rows = list_rows(gbk.package, protected_pictures);
        EXPECT_FALSE(rows.empty());
        EXPECT_EQ(list_rows(utf16.package, protected_pictures), rows);
    }
}

}  // namespace
}  // namespace picmove::package
