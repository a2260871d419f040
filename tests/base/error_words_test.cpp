#include "base/system/error_words.h"

#include <gtest/gtest.h>

#include "base/files/file_error.h"
#include "base/result.h"
#include "support/seller_words.h"
#include "support/system/error_codes.h"

namespace picmove::base {
namespace {

// The failures of file reads and writes carry these words in their brackets, whether the code
// comes as a generic one or as the system's own.
TEST(ErrorWords, SayTheSystemsCodesInChinese) {
    using std::errc;
    const std::pair<errc, const char*> cases[] = {
        {errc::no_such_file_or_directory, "文件或文件夹不存在"},
        {errc::permission_denied, "没有访问权限"},
        {errc::operation_not_permitted, "系统不允许这样做"},
        {errc::is_a_directory, "是文件夹，不是文件"},
        {errc::not_a_directory, "路径中有一段不是文件夹"},
        {errc::no_space_on_device, "磁盘已满"},
        {errc::read_only_file_system, "磁盘只能读，不能写"},
        {errc::file_exists, "已有同名的文件"},
        {errc::filename_too_long, "文件名或路径太长"},
        {errc::too_many_symbolic_link_levels, "符号链接层数太多，或绕成了圈"},
        {errc::too_many_files_open, "本程序打开的文件太多"},
        {errc::io_error, "磁盘读写出错"},
        {errc::cross_device_link, "不能在两个磁盘之间移动"},
        {errc::device_or_resource_busy, "文件或磁盘正被占用"},
        {errc::text_file_busy, "文件正被运行中的程序使用"},
        {errc::invalid_argument, "无效的操作"},
        {errc{}, "错误 0"},
        {errc{4095}, "错误 4095"},
    };
    for (const auto& [failure, words] : cases) {
        SCOPED_TRACE(static_cast<int>(failure));
        const std::error_code code = std::make_error_code(failure);
        EXPECT_EQ(error_words(code), words);
        EXPECT_EQ(failure_of(code).reason, words);
        EXPECT_EQ(failure_of(code).code, code);
        if (const std::optional<std::error_code> own = test::system_code_for(failure)) {
            EXPECT_EQ(error_words(*own), words);
        }
    }
    EXPECT_EQ(error_words(test::quota_exceeded()), "磁盘配额已用完");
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
