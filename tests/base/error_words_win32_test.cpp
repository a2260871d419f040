// The codes of Windows in the seller's words: GetLastError's in the system category, the C
// library's errno values in the generic one.

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>

#include "base/system/error_words.h"
#include "support/seller_words.h"

namespace picmove::base {
namespace {

TEST(ErrorWordsWin32, SayTheSystemsCodesInChinese) {
    const std::pair<int, const char*> system_cases[] = {
        {ERROR_FILE_NOT_FOUND, "文件或文件夹不存在"},
        {ERROR_PATH_NOT_FOUND, "文件或文件夹不存在"},
        {ERROR_ACCESS_DENIED, "没有访问权限"},
        {ERROR_SHARING_VIOLATION, "文件正被其他程序使用"},
        {ERROR_LOCK_VIOLATION, "文件有一部分被其他程序锁定"},
        {ERROR_DISK_FULL, "磁盘已满"},
        {ERROR_HANDLE_DISK_FULL, "磁盘已满"},
        {ERROR_FILENAME_EXCED_RANGE, "文件名或路径太长"},
        {ERROR_ALREADY_EXISTS, "已有同名的文件"},
        {ERROR_INVALID_NAME, "文件名中有不允许的字符"},
        {0, "错误 0"},
        {99999, "错误 99999"},
    };
    for (const auto& [number, words] : system_cases) {
        SCOPED_TRACE(number);
        EXPECT_EQ(error_words({number, std::system_category()}), words);
    }
    // errno values mean something else as the system's codes: ENOENT is 2 in both, EACCES 13 is
    // ERROR_INVALID_DATA.
    EXPECT_EQ(error_words({ENOENT, std::generic_category()}), "文件或文件夹不存在");
    EXPECT_EQ(error_words({EACCES, std::generic_category()}), "没有访问权限");
    EXPECT_EQ(error_words({ELOOP, std::generic_category()}), "符号链接层数太多，或绕成了圈");
    EXPECT_EQ(error_words({ERROR_INVALID_DATA, std::system_category()}), "错误 13");
    for (int number = 0; number < 2000; ++number) {
        const std::string words = error_words({number, std::system_category()});
        EXPECT_EQ(test::english_word(words), "") << words;
    }
}

}  // namespace
}  // namespace picmove::base
