/*
 * Checks work on the rows of an address list and on the path of a chosen package. Lists are filled
 * in memory, rows are selected or made current, and the functions under test then delete rows or
 * give back a bare address. The path test needs no files, only strings.
 */
#include "package/address_list.h"

#include <gtest/gtest.h>

#include "base/text/path_text.h"
#include "package/memory_address_list.h"
#include "package/package_place.h"

namespace picmove::package {
namespace {

MemoryAddressList list_of(const std::vector<std::string>& rows) {
    MemoryAddressList list;
    list.append_rows(rows);
    return list;
}

TEST(ExcludeSelectedRows, DeletesByTextFromTheTopIgnoringCase) {
    struct Case {
        std::vector<std::string> rows;
        std::vector<int> selected;
        std::vector<std::string> left;
    };
    // In the third case "A" removes the first "a", then "a" removes "A", so the last row remains:
    // two selections delete two rows, not all three that match.
    const std::vector<Case> cases = {
        // The selected row differs from an earlier one only in letter case: the earlier goes.
        {{"\"http://a/X.jpg", "\"http://a/x.jpg"}, {1}, {"\"http://a/x.jpg"}},
        {{"a", "b", "c", "d", "e"}, {0, 2, 4}, {"b", "d"}},
        {{"a", "A", "a"}, {1, 2}, {"a"}},
        {{"a", "b"}, {}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        MemoryAddressList list = list_of(c.rows);
        for (const int position : c.selected) {
            list.select_row(position);
        }
        // The result counts the rows left, not those deleted: three of five selected gives 2.
        EXPECT_EQ(exclude_selected_rows(list), static_cast<int>(c.left.size()));
        EXPECT_EQ(list.rows(), c.left);
    }
}

TEST(RowAddress, DropsTheMarkerAndKeepsAtMost1000Bytes) {
    EXPECT_EQ(row_address("#abc:1:0:|http://x/a.jpg"), "abc:1:0:|http://x/a.jpg");
    // 1201 bytes lose the marker first and are then cut from 1200 to 1000.
    EXPECT_EQ(row_address(std::string(1, '"') + std::string(1200, 'a')).size(), 1000u);
    EXPECT_EQ(row_address("\""), "");

    MemoryAddressList list = list_of({"\"http://a/1.jpg", ">http://a/2.jpg"});
    // A new list has no current row, which gives empty text and not the first row.
    EXPECT_EQ(current_row_address(list), "");
    list.set_current_row(1);
    EXPECT_EQ(current_row_address(list), "http://a/2.jpg");
}

TEST(ChoosePackage, SetsPathDirectoryAndBaseName) {
    struct Case {
        std::string chosen, path, directory, base_name;
    };
    const std::vector<Case> cases = {
        {"/home/shop/items.csv", "/home/shop/items.csv", "/home/shop/", "items"},
        {"/home/shop/items.v2.csv", "/home/shop/items.v2.csv", "/home/shop/", "items.v2"},
        // No "." anywhere: ".csv" is added and the file name is the base name.
        {"/home/shop/items", "/home/shop/items.csv", "/home/shop/", "items"},
        // No "." in the name but one in the folder: nothing usable, the path box is emptied.
        {"/home/shop.old/items", "", "/home/shop.old/", ""},
        {"items.csv", "items.csv", "", "items"},
    };
    for (const auto& c : cases) {
        // The separator is an argument, so both path styles can be checked on one platform.
        const PackagePlace choice = choose_package(c.chosen, '/');
        EXPECT_EQ(base::utf8_of(choice.file), c.path) << c.chosen;
        EXPECT_EQ(choice.directory, c.directory) << c.chosen;
        EXPECT_EQ(choice.base_name, c.base_name) << c.chosen;
        // Validity follows the base name alone: an empty directory is fine, while a kept directory
        // does not help.
        EXPECT_EQ(choice.valid(), !c.base_name.empty());
    }
    EXPECT_EQ(base::utf8_of(choose_package("D:\\shop\\items", '\\').file), "D:\\shop\\items.csv");
}

}  // namespace
}  // namespace picmove::package
