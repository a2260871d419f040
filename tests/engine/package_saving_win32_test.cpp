// Saving a package on Windows that Excel holds open: Windows replaces no file held so, and the
// seller is told to close it, with the run's text kept beside the package meanwhile.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "base/files/file_bytes.h"
#include "base/text/path_text.h"
#include "engine/rewrite/package_saving.h"
#include "support/test_folder.h"

namespace picmove::engine {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& file) {
    const Result<std::string> bytes = base::read_file_bytes(file);
    return bytes ? *bytes : "<missing>";
}

TEST(SavingWin32, APackageHeldOpenIsKeptAndTheTextGoesBesideIt) {
    const test::TestFolder folder;
    package::PackagePlace place;
    place.file = folder / L"宝贝.csv";
    place.directory = base::utf8_of(folder.path()) + "\\";
    place.base_name = "宝贝";
    std::ofstream(place.file, std::ios::binary) << "old";
    // Excel's share mode: others may read the workbook, not change or remove it.
    const HANDLE excel = ::CreateFileW(place.file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(excel, INVALID_HANDLE_VALUE);
    std::vector<std::string> lines;
    const SaveResult saved = save_package("new", place, std::nullopt, true, {2026, 1, 2, 9, 5, 7},
                                          [&](std::string_view line) { lines.emplace_back(line); });
    ::CloseHandle(excel);

    ASSERT_FALSE(saved);
    const fs::path aside = folder / L"宝贝.csv.moved-20260102-090507";
    EXPECT_EQ(saved.reason(),
              std::string(kHeldOpen) + "；处理结果已另存为 " + base::utf8_of(aside));
    EXPECT_EQ(saved.set_aside, aside);
    EXPECT_EQ(lines.back(), "  文件保存失败！" + saved.reason() + "\r\n");
    EXPECT_EQ(read(place.file), "old");
    EXPECT_EQ(read(aside), "new");
    // The backup asked for was made before the save found the package held, and stays.
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<fs::path>{L"宝贝.csv", L"宝贝.csv.moved-20260102-090507",
                                            L"宝贝_957备份.csv"}));
}

}  // namespace
}  // namespace picmove::engine
