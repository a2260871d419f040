#include "base/files/file_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/system/file_kinds.h"
#include "support/test_folder.h"

namespace picmove::base {
namespace {

namespace fs = std::filesystem;

TEST(FileBytes, ReadsRegularFilesWholeAndNothingElse) {
    const test::TestFolder folder;
    // Larger than one read, with zero bytes in it.
    std::string big(3 * (1 << 20) + 17, 'x');
    big[5] = '\0';
    std::ofstream(folder / "big.csv", std::ios::binary) << big;
    std::ofstream(folder / "empty.ini", std::ios::binary);
    if (test::symlinks_available()) {
        test::make_symlink("big.csv", folder / "link.csv");
    }
    fs::create_directory(folder / "folder.tbi");
    if (test::unix_files_available()) {
        test::make_fifo(folder / "pipe.tbi");
    }

    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nothing: a failure with the reason why
        test::CaseNeeds needs = {};
        const char* why = "";
    };
    // The same reasons on every system, though Windows finds no device NUL where it looks.
    const Case cases[] = {
        {"big.csv", big},
        {"empty.ini", ""},
        {"link.csv", big, {.link = true}},
        {"missing.csv", {}, {}, "文件或文件夹不存在"},
        {"folder.tbi", {}, {}, "是文件夹，不是文件"},
        {"pipe.tbi", {}, {.fifo = true}, "不是普通文件"},
        {"device", {}, {}, "不是普通文件"},
    };
    for (const Case& c : cases) {
        if (test::case_cannot_hold(c.name, c.needs)) {
            continue;
        }
        const fs::path file =
            std::string_view(c.name) == "device" ? test::device_file() : folder / c.name;
        const Result<std::string> read = read_file_bytes(file);
        ASSERT_EQ(read.ok(), c.bytes.has_value()) << c.name;
        if (read) {
            EXPECT_TRUE(*read == *c.bytes) << c.name;
        } else {
            EXPECT_EQ(read.reason(), c.why) << c.name;
        }
    }
}

TEST(FileBytes, AFileLargerThanTheLimitFails) {
    const test::TestFolder folder;
    std::ofstream(folder / "a.tbi", std::ios::binary) << std::string(1000, 'x');
    EXPECT_TRUE(read_file_bytes(folder / "a.tbi", 1000));
    const Result<std::string> larger = read_file_bytes(folder / "a.tbi", 999);
    ASSERT_FALSE(larger);
    EXPECT_EQ(larger.failure().code, std::errc::file_too_large);
}

}  // namespace
}  // namespace picmove::base
