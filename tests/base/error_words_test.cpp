#include "base/system/error_words.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "base/files/file_error.h"
#include "base/result.h"
#include "support/seller_words.h"

namespace picmove::base {
namespace {

// The failures of file reads and writes carry these words in their brackets.
TEST(ErrorWords, SayTheSystemsCodesInChinese) {
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "文件或文件夹不存在"},
        {EACCES, "没有访问权限"},
        {EPERM, "系统不允许这样做"},
        {EISDIR, "是文件夹，不是文件"},
        {ENOTDIR, "路径中有一段不是文件夹"},
        {ENOSPC, "磁盘已满"},
        {EROFS, "磁盘只能读，不能写"},
        {EEXIST, "已有同名的文件"},
        {ENAMETOOLONG, "文件名或路径太长"},
        {ELOOP, "符号链接层数太多，或绕成了圈"},
        {EMFILE, "本程序打开的文件太多"},
        {EIO, "磁盘读写出错"},
        {EXDEV, "不能在两个磁盘之间移动"},
        {EBUSY, "文件或磁盘正被占用"},
        {ETXTBSY, "文件正被运行中的程序使用"},
        {EDQUOT, "磁盘配额已用完"},
        {EINVAL, "无效的操作"},
        {0, "错误 0"},
        {4095, "错误 4095"},
    };
    for (const auto& [number, words] : cases) {
        SCOPED_TRACE(number);
        const std::error_code code(number, std::generic_category());
        EXPECT_EQ(error_words(code), words);
        EXPECT_EQ(failure_of(code).reason, words);
        EXPECT_EQ(failure_of(code).code, code);
        EXPECT_EQ(error_words(std::error_code(number, std::system_category())), words);
    }
    // Every entry of the table, as far as the system numbers its codes.
    for (int number = 0; number < 256; ++number) {
        const std::string words = error_words({number, std::generic_category()});
        EXPECT_EQ(test::english_word(words), "") << words;
    }
    // Another kind of code is not read as the system's; the program's own have their words.
    EXPECT_EQ(error_words(std::make_error_code(std::io_errc::stream)), "错误 1");
    EXPECT_EQ(error_words(make_error_code(FileError::held_open)), "文件正被其他程序打开");
}

}  // namespace
}  // namespace picmove::base
