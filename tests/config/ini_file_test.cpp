#include "config/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_folder.h"
#include "text/encoding.h"

namespace picmove::config {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
  protected:
    fs::path write(const std::string& content) {
        const fs::path path = dir_ / "options.ini";
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    static std::string read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }
    test::TestFolder folder_;
    const fs::path& dir_ = folder_.path();
};

TEST_F(IniFileTest, ReadsWithoutLetterCaseAndTrimsValues) {
    const auto ini = IniFile::load(
        write("; seller notes\r\n[dl_pic]\r\n Fall = 2 \r\nqcllr=\"http://x.cn/?a=b\"\r\n"
              "[PR_INFO]\r\nbackups=\xD5\xE6\r\n"));
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->value("DL_PIC", "fall"), "2");
    EXPECT_EQ(ini->value("DL_PIC", "qcllr"), "http://x.cn/?a=b");
    EXPECT_EQ(ini->value("PR_INFO", "backups"), "\xD5\xE6");  // "真" in GBK
    EXPECT_EQ(ini->value("PR_INFO", "fall"), std::nullopt);
    EXPECT_EQ(ini->value("NONE", "fall"), std::nullopt);
}

TEST_F(IniFileTest, WritesInPlaceAndKeepsEverythingElse) {
    const fs::path path = write("; seller notes\r\n[DL_PIC]\r\nfall=2\r\n\r\n[OTHER]\r\nx=1\r\n");
    auto ini = IniFile::load(path);
    ASSERT_TRUE(ini);
    ini->set_value("DL_PIC", "FALL", "3");
    ini->set_value("DL_PIC", "qcl", "1");
    ini->set_value("PR_INFO", "backups", "\xBC\xD9");
    ASSERT_TRUE(ini->save(path));
    EXPECT_EQ(read(path),
              "; seller notes\r\n[DL_PIC]\r\nFALL=3\r\nqcl=1\r\n\r\n[OTHER]\r\nx=1\r\n"
              "[PR_INFO]\r\nbackups=\xBC\xD9\r\n");
}

TEST_F(IniFileTest, MissingFileIsEmptyAndSavingCreatesItsFolder) {
    auto ini = IniFile::load(dir_ / "none.ini");
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->value("DL_PIC", "fall"), std::nullopt);
    ini->set_value("DL_PIC", "fall", "1");
    const fs::path nested = dir_ / "options" / "options.ini";
    ASSERT_TRUE(ini->save(nested));
    EXPECT_EQ(read(nested), "[DL_PIC]\r\nfall=1\r\n");
}

// Notepad's "Unicode" files are UTF-16LE with a byte-order mark; values come out as GBK, and saving
// keeps the file UTF-16 with every untouched line byte for byte, a character GBK lacks included.
TEST_F(IniFileTest, ReadsAndWritesUtf16Files) {
    const std::string mark = "\xFF\xFE";
    const std::string grin = "\x3D\xD8\x00\xDE";  // U+1F600, outside GBK
    const std::string comment = text::utf8_to_utf16le("; 备注 ") + grin;
    const fs::path path = write(mark + comment +
                                text::utf8_to_utf16le("\r\n[DL_PIC]\r\nfall=2\r\n"
                                                      "qcllr=\"链接\"\r\n"));
    auto ini = IniFile::load(path);
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->value("dl_pic", "FALL"), "2");
    EXPECT_EQ(ini->value("DL_PIC", "qcllr"), text::utf8_to_gbk("链接"));
    EXPECT_TRUE(ini->has_sections());
    ini->set_value("DL_PIC", "fall", "1");
    ini->set_value("PR_INFO", "backups", text::utf8_to_gbk("真"));
    ASSERT_TRUE(ini->save(path));
    EXPECT_EQ(read(path), mark + comment +
                              text::utf8_to_utf16le("\r\n[DL_PIC]\r\nfall=1\r\nqcllr=\"链接\"\r\n"
                                                    "[PR_INFO]\r\nbackups=真\r\n"));
}

// Root reads any file, so a folder stands in for an options file that exists but cannot be read.
TEST_F(IniFileTest, AFolderInThePlaceOfTheFileCannotBeReadOrWritten) {
    const fs::path path = dir_ / "options.ini";
    fs::create_directory(path);
    const auto ini = IniFile::load(path);
    ASSERT_FALSE(ini);
    EXPECT_FALSE(ini.reason().empty());
    const Result<> saved = IniFile().save(path);
    ASSERT_FALSE(saved);
    EXPECT_FALSE(saved.reason().empty());
    EXPECT_TRUE(fs::is_directory(path));
}

}  // namespace
}  // namespace picmove::config
