#include "config/ini_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "support/system/child_part.h"
#include "support/system/file_kinds.h"
#include "support/system/file_size_limit.h"
#include "support/test_folder.h"
#include "support/wait_until.h"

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
        write("; seller notes\r\n[dl_pic]\r\n Fall = 2 \r\nqcllr=\"http://127.0.0.1/?a=b\"\r\n"
              "[PR_INFO]\r\nbackups=\xD5\xE6\r\n"));
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->value("DL_PIC", "fall"), "2");
    EXPECT_EQ(ini->value("DL_PIC", "qcllr"), "http://127.0.0.1/?a=b");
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
    const std::string comment = base::utf8_to_utf16le("; 备注 ") + grin;
    const fs::path path = write(mark + comment +
                                base::utf8_to_utf16le("\r\n[DL_PIC]\r\nfall=2\r\n"
                                                      "qcllr=\"链接\"\r\n"));
    auto ini = IniFile::load(path);
    ASSERT_TRUE(ini);
    EXPECT_EQ(ini->value("dl_pic", "FALL"), "2");
    EXPECT_EQ(ini->value("DL_PIC", "qcllr"), base::utf8_to_gbk("链接"));
    EXPECT_TRUE(ini->has_sections());
    ini->set_value("DL_PIC", "fall", "1");
    ini->set_value("PR_INFO", "backups", base::utf8_to_gbk("真"));
    ASSERT_TRUE(ini->save(path));
    EXPECT_EQ(read(path), mark + comment +
                              base::utf8_to_utf16le("\r\n[DL_PIC]\r\nfall=1\r\nqcllr=\"链接\"\r\n"
                                                    "[PR_INFO]\r\nbackups=真\r\n"));
}

// A file cut off in the middle of a character: the half character goes, and what is written after
// it can be read again.
TEST_F(IniFileTest, Utf16FileCutInsideACharacterTakesNewKeys) {
    const std::string mark = "\xFF\xFE";
    const std::string lines = base::utf8_to_utf16le("[DL_PIC]\r\nfall=2\r\nqcllr=链");
    const fs::path path = write(mark + lines + lines.substr(lines.size() - 2, 1));
    auto ini = IniFile::load(path);
    ASSERT_TRUE(ini);
    ini->set_value("DL_PIC", "qcl", "1");
    ini->set_value("PR_INFO", "backups", base::utf8_to_gbk("真"));
    ASSERT_TRUE(ini->save(path));
    EXPECT_EQ(read(path), mark + base::utf8_to_utf16le("[DL_PIC]\r\nfall=2\r\nqcllr=链\r\nqcl=1\r\n"
                                                       "[PR_INFO]\r\nbackups=真\r\n"));
    const auto again = IniFile::load(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->value("DL_PIC", "qcl"), "1");
    EXPECT_EQ(again->value("PR_INFO", "backups"), base::utf8_to_gbk("真"));
}

// A UTF-16 file that mixes line ends is written back with CR LF, as a GBK one: a value that ends
// in a CR of its own keeps it when another key is written.
TEST_F(IniFileTest, Utf16FileWithMixedLineEndsKeepsItsValues) {
    const std::string mark = "\xFF\xFE";
    const fs::path path = write(mark + base::utf8_to_utf16le("[DL_PIC]\r\nqcl=2\r\r\nfall=1\n"));
    auto ini = IniFile::load(path);
    ASSERT_TRUE(ini);
    ASSERT_EQ(ini->value("DL_PIC", "qcl"), "2\r");
    ini->set_value("PR_INFO", "backups", base::utf8_to_gbk("真"));
    ASSERT_TRUE(ini->save(path));
    EXPECT_EQ(read(path), mark + base::utf8_to_utf16le("[DL_PIC]\r\nqcl=2\r\r\nfall=1\r\n"
                                                       "[PR_INFO]\r\nbackups=真\r\n"));
    const auto again = IniFile::load(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->value("DL_PIC", "qcl"), "2\r");
    EXPECT_EQ(again->value("DL_PIC", "fall"), "1");
}

// A last line without a line end that keeps a CR of its own after the one taken as its end, in a
// file of LF lines: written back with LF alone, the value would lose its CR.
TEST_F(IniFileTest, LastLineEndingInTwoCarriageReturnsKeepsItsValue) {
    const std::string mark = "\xFF\xFE";
    const std::string lines = "[SETTINGS]\nservice=1\nmax_picture_size=2\r\r";
    for (const std::string& content : {lines, mark + base::utf8_to_utf16le(lines)}) {
        const fs::path path = write(content);
        auto ini = IniFile::load(path);
        ASSERT_TRUE(ini);
        ASSERT_EQ(ini->value("SETTINGS", "max_picture_size"), "2\r");
        ini->set_value("SETTINGS", "client_id", "0123456789abcdef");
        ASSERT_TRUE(ini->save(path));
        const auto again = IniFile::load(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->value("SETTINGS", "max_picture_size"), "2\r") << read(path);
        EXPECT_EQ(again->value("SETTINGS", "service"), "1");
        EXPECT_EQ(again->value("SETTINGS", "client_id"), "0123456789abcdef");
    }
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

// Saving never loses the options file: a full disk or a read-only file leaves it as it was, a
// symbolic link keeps leading to the file it names, and no file of ours stays behind.
TEST_F(IniFileTest, SavingKeepsTheOldFileWholeWhenItCannotWrite) {
    const std::string old_text = "[DL_PIC]\r\nfall=1\r\n; " + std::string(3000, 'o') + "\r\n";
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Case {
        const char* name;
        bool full_disk, read_only, link;
        bool saved;
    };
    const Case cases[] = {
        {"full disk", true, false, false, false},
        {"read-only", false, true, false, false},
        {"through a link", false, false, true, true},
        {"through a link, full disk", true, false, true, false},
    };
    for (const Case& c : cases) {
        if (test::case_cannot_hold(c.name, {.link = c.link, .full_disk = c.full_disk})) {
            continue;
        }
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path real = write(old_text);
        fs::path path = real;
        if (c.link) {
            path = dir_ / "link.ini";
            test::make_symlink("options.ini", path);
        }
        if (c.read_only) {
            fs::permissions(real, fs::perms::owner_read | fs::perms::group_read);
        }
        auto ini = IniFile::load(path);
        ASSERT_TRUE(ini) << c.name;
        ini->set_value("DL_PIC", "fall", "2");
        Result<> saved;
        {
            std::optional<test::FileSizeLimit> full;
            if (c.full_disk) {
                full.emplace(1000);
            }
            saved = ini->save(path);
        }
        EXPECT_EQ(saved.ok(), c.saved) << c.name;
        EXPECT_EQ(read(real).find("fall=2") != std::string::npos, c.saved) << c.name;
        EXPECT_EQ(read(real).size(), old_text.size()) << c.name;
        EXPECT_EQ(test::is_link(path), c.link) << c.name;
        EXPECT_EQ(entries(), c.link ? (std::vector<std::string>{"link.ini", "options.ini"})
                                    : std::vector<std::string>{"options.ini"})
            << c.name;
    }
}

// Saves the options file named first over and over, the file named second saying it has begun,
// until it is killed: far more saves than the longest wait for the kill takes.
PICMOVE_CHILD_PART(save_in_turns) {
    const fs::path path = base::utf8_path(arguments.at(0));
    std::ofstream(base::utf8_path(arguments.at(1))) << "saving";
    for (int round = 0; round < 100000; ++round) {
        auto ini = IniFile::load(path);
        ini->set_value("DL_PIC", "fall", round % 2 == 0 ? "2" : "1");
        ini->set_value("DL_PIC", "x", std::string(round % 2 == 0 ? 250000 : 10, 'x'));
        static_cast<void>(ini->save(path));
    }
    return 0;
}

// A process killed at any moment of a save leaves the old or the new file, never a part; the next
// save takes away the file of ours it left.
TEST_F(IniFileTest, AKilledSaveLeavesTheOldOrTheNewFile) {
    const std::string comment = "; " + std::string(200000, 'a') + "\r\n";
    const std::string a = "[DL_PIC]\r\nfall=1\r\n" + comment;
    // What the child's saves write in turn.
    const std::string even =
        "[DL_PIC]\r\nfall=2\r\n" + comment + "x=" + std::string(250000, 'x') + "\r\n";
    const std::string odd =
        "[DL_PIC]\r\nfall=1\r\n" + comment + "x=" + std::string(10, 'x') + "\r\n";
    const fs::path path = write(a);
    const test::TestFolder scratch;
    std::mt19937 random(7);
    for (int kill = 0; kill < 20; ++kill) {
        const fs::path begun = scratch / ("begun-" + std::to_string(kill));
        std::optional<test::SpawnedProgram> child =
            test::start_child_part("save_in_turns", {base::utf8_of(path), base::utf8_of(begun)},
                                   scratch / "out", scratch / "err");
        ASSERT_TRUE(child.has_value());
        ASSERT_TRUE(test::wait_until([&] { return fs::exists(begun); }));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ASSERT_TRUE(child->end(test::Ending::kill));
        ASSERT_EQ(child->wait(), test::kEndedByKill);
        const std::string left = read(path);
        EXPECT_TRUE(left == a || left == even || left == odd) << kill << ": " << left.size();
    }
    auto ini = IniFile::load(path);
    ASSERT_TRUE(ini->save(path));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace picmove::config
