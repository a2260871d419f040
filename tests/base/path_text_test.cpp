/*
 * Checks that UTF-8 names, Chinese ones included, go into a path and come back unchanged, with
 * only the separator between the joined parts differing by platform.
 */
#include "base/text/path_text.h"

#include <gtest/gtest.h>

#include <string>

#include "support/system/platform.h"

namespace picmove::base {
namespace {

TEST(PathText, ChineseNamesSurviveTheWayThroughAPath) {
    const std::string folder = "数据包描述图片";
    const std::filesystem::path path = utf8_path(folder) / utf8_path("宝贝 1.jpg");
    EXPECT_TRUE(path.filename().u8string() == u8"宝贝 1.jpg");
    EXPECT_EQ(utf8_of(path.parent_path()), folder);
    EXPECT_EQ(utf8_of(path), folder + test::by_platform<std::string>("/", "\\") + "宝贝 1.jpg");
}

}  // namespace
}  // namespace picmove::base
