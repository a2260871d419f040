/*
 * Runs package listing on small files written to a test folder and checks what comes out: the
 * rows, the log lines, the package text and the stamp that identifies the file. Bytes go from a
 * test through the fixture, which writes them to disk, hands the path to list_package and gathers
 * the result, rows and log into one value. Most checks are tables of cases, where the log is
 * compared line by line in the order it was written. Further tests stop a listing from inside its
 * own log callback, swap the listed file for another, and compare duplicate removal with a plain
 * sequential version.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <stop_token>

#include "base/text/base64.h"
#include "base/text/encoding.h"
#include "package/memory_address_list.h"
#include "package/package_listing.h"
#include "rules/rule_list.h"
#include "support/package_generator.h"
#include "support/test_folder.h"

namespace picmove::package {
namespace {

namespace fs = std::filesystem;

// These texts are repeated here in full, so a change of wording, leading spaces or line end in the
// listing's log fails the tests. Their "\r\n" also tells expect_log to compare the whole line.
const std::string kStart = "  开始提取待处理图片地址……\r\n";
const std::string kSpecial = "  发现特殊代码，正在预处理……\r\n";
const std::string kSpecialDone = "  预处理完毕……\r\n";
const std::string kDecode = "  正在进行助理5.36数据包的解密处理（可能需要较长时间）……\r\n";
const std::string kDecodeDone = "  解密处理完毕……\r\n";

// The number is the row count once duplicates are gone. It is written for zero rows too, as
// counted(0).
std::string counted(int rows) {
    return "  读取成功，成功提取了：  " + std::to_string(rows) + "  张不重复待处理图片\r\n";
}

// A skipped rule's line ends with the regular-expression library's own reason, which is not ours to
// pin down.
std::string skipped(int rule) {
    // Rules are counted from 1, so skipped(1) is the first rule of the list. The text has no line
    // end, which makes expect_log take it as a prefix; adding a reason and "\r\n" to it turns it
    // into a whole line.
    return "  第" + std::to_string(rule) + "条提取规则无法使用，已跳过：";
}

// Expected lines ending in "\r\n" are whole lines; the others are the start of a line.
void expect_log(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. It has to come first,
    // because the loop indexes expected with positions taken from actual.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (expected[i].ends_with("\r\n")) {
            EXPECT_EQ(actual[i], expected[i]);
        } else {
            // A line matched by its start must still end in "\r\n", so a message cut off halfway
            // does not pass.
            EXPECT_TRUE(actual[i].starts_with(expected[i]) && actual[i].ends_with("\r\n"))
                << actual[i];
        }
    }
}

// Holds what one listing gave, including copies of the rows, so a test can go on checking after
// the address list itself is gone.
struct Listed {
    ListingResult result;
    std::vector<std::string> rows;
    std::vector<std::string> log;
};

// GoogleTest builds a new fixture for each test, so no test sees another's folder. Within one
// test, list() reuses the name items.csv, and a second call overwrites the file of the first.
class ListingTest : public ::testing::Test {
  protected:
    Listed list(const std::string& bytes, const std::vector<std::string>& rules,
                ListingSwitches switches = {}) {
        const fs::path path = dir_ / "items.csv";
        // Binary mode keeps zero bytes and "\r\n" as the case wrote them. The stream is a
        // temporary, so it is flushed and closed at the end of this statement, before list_path
        // reads the file.
        std::ofstream(path, std::ios::binary) << bytes;
        return list_path(path, rules, switches);
    }

    // Takes a path as it is and writes nothing, which lets a test list a file that does not exist.
    Listed list_path(const fs::path& path, const std::vector<std::string>& rules,
                     ListingSwitches switches = {}) {
        Listed listed;
        MemoryAddressList list;
        // The callback makes a string of its own from each message, so the log does not depend on
        // how long the viewed bytes live.
        listed.result = list_package(
            path, rules, switches,
            [&listed](std::string_view message) { listed.log.emplace_back(message); }, list);
        listed.rows = list.rows();
        return listed;
    }

    // Must stay declared before dir_: members are initialised in order of declaration, and dir_
    // refers to this folder's path.
    test::TestFolder folder_;
    const fs::path& dir_ = folder_.path();
};

// The default rules with a last rule that never runs unless asked to.
std::vector<std::string> rules() {
    return rules::default_rule_patterns();
}

TEST_F(ListingTest, TextStepsAndCandidateFilters) {
    using Rows = std::vector<std::string>;
    using Log = std::vector<std::string>;
    // Rows are compared as raw bytes and in order, including the quote, bracket or # they start
    // with. Switches left as {} are all at their defaults.
    struct Case {
        const char* name;
        std::string package;
        std::vector<std::string> rules;
        ListingSwitches switches;
        Rows rows;
        Log log;
        std::string text;  // the package text afterwards, when it matters
    };
    // The length is given because a string built from the literal alone would end at the zero
    // byte. The 60 bytes are the 36 of the first tag, the zero, and 23 of the second tag, enough
    // to count as text after the zero.
    const std::string zero(
        "<img src=\"\"http://127.0.0.1/1.jpg\"\">\0<img src=\"\"http://127.0.0.1/2.jpg\"\">", 60);
    // A 5.36 description cell whose picture has a space before http.
    const std::string filler = "<p>" + std::string(240, 'x') + "</p>";
    const std::string cell =
        "\t" + base::base64_encode(filler + "<img src=\" http://127.0.0.1/1.jpg\">") + "\t";
    // Decoding keeps the tabs, replaces the base64 between them with the description, and puts
    // #1#a#b#3# on both sides of it. The space before http is missing here because the repair runs
    // again after decoding.
    const std::string decoded_cell =
        "\t#1#a#b#3#" + filler + "<img src=\"http://127.0.0.1/1.jpg\">#1#a#b#3#\t";
    const std::vector<Case> cases = {
        {"only the text before a zero byte is searched",
         zero,
         rules(),
         {},
         Rows{"\"http://127.0.0.1/1.jpg"},
         Log{kStart, std::string(kTextAfterZeroLine), counted(1)},
         "<img src=\"\"http://127.0.0.1/1.jpg\"\">"},
        {"a space before http is repaired, letter case ignored once found",
         "<img src=\"\" http://127.0.0.1/1.jpg\"\"><IMG SRC=\"\" HTTP://127.0.0.1/2.jpg\"\">",
         rules(),
         {},
         Rows{"\"http://127.0.0.1/1.jpg", "\"http://127.0.0.1/2.jpg"},
         Log{kStart, kSpecial, kSpecialDone, counted(2)},
         "<img src=\"\"http://127.0.0.1/1.jpg\"\"><IMG SRC=\"\"http://127.0.0.1/2.jpg\"\">"},
        {"the repair looks for lower-case http only",
         "<IMG SRC=\"\" HTTP://127.0.0.1/2.jpg\"\">",
         rules(),
         {},
         Rows{},
         Log{kStart, counted(0)},
         "<IMG SRC=\"\" HTTP://127.0.0.1/2.jpg\"\">"},
        {"_.webp is cut from the text and the rows",
         "<img src=\"\"http://127.0.0.1/1.jpg_.webp\"\"><img src='http://127.0.0.1/2.png_.WEBP'>",
         rules(),
         {},
         Rows{"\"http://127.0.0.1/1.jpg", "'http://127.0.0.1/2.png"},
         Log{kStart, counted(2)},
         "<img src=\"\"http://127.0.0.1/1.jpg\"\"><img src='http://127.0.0.1/2.png'>"},
        {"candidates holding href or item.tao are dropped, case-exact",
         "<a href=\"\"http://127.0.0.1/x\"\"><img src=\"\"https://item.taobao.com/1.jpg\"\">"
         "<img src=\"\"http://127.0.0.1/HREF.jpg\"\">",
         {R"((\w+=""[^"]+))", "unused last rule"},
         {},
         Rows{"src=\"\"http://127.0.0.1/HREF.jpg"},
         Log{kStart, counted(1)},
         ""},
        {"item.tao is dropped by the default rules",
         "<img src=\"\"https://item.taobao.com/1.jpg\"\">",
         rules(),
         {},
         Rows{},
         Log{kStart, counted(0)},
         ""},
        {"a rule that does not compile or whose matching fails is skipped",
         "<img src=\"\"http://127.0.0.1/1.jpg\"\">" + std::string(40, 'x'),
         {"(unclosed", R"(src=""?(["']http[^"]+))", "(x+x+)+[yz]", "last"},
         {},
         Rows{"\"http://127.0.0.1/1.jpg"},
         Log{kStart, skipped(1), skipped(3), counted(1)},
         ""},
        {"a rule whose old meaning cannot be given is skipped, saying why",
         "<img src=\"\"http://127.0.0.1/1.jpg\"\">",
         {R"((\pL+))", R"(src=""?(["']http[^"]+))", "last"},
         {},
         Rows{"\"http://127.0.0.1/1.jpg"},
         Log{kStart,
             skipped(1) + "字符属性 \\pL 在 GBK 字节上无法保持原意（在规则的第 2 个字节）\r\n",
             counted(1)},
         ""},
        {"the last rule runs only for protected pictures",
         "<img src=\"\"https://img.alicdn.com/imgextra/i1/1.jpg\"\"><img "
         "src=\"\"http://127.0.0.1/1.jpg\"\">",
         rules(),
         {},
         Rows{"\"http://127.0.0.1/1.jpg"},
         Log{kStart, counted(1)},
         ""},
        {"the last rule with protected pictures",
         "<img src=\"\"https://img.alicdn.com/imgextra/i1/1.jpg\"\"><img "
         "src=\"\"http://127.0.0.1/1.jpg\"\">",
         rules(),
         {.protected_pictures = true},
         Rows{"\"http://127.0.0.1/1.jpg", "\"https://img.alicdn.com/imgextra/i1/1.jpg"},
         Log{kStart, counted(2)},
         ""},
        {"a one-rule list lists nothing without protected pictures",
         "<img src=\"\"http://127.0.0.1/1.jpg\"\">",
         {R"(src=""(["']http[^"]+))"},
         {},
         Rows{},
         Log{kStart, counted(0)},
         ""},
        {"5.36 packages: escaped slashes are unescaped in the rows",
         "<img src=\"http:\\/\\/127.0.0.1\\/1.jpg\">",
         rules(),
         {.tmall536 = true},
         Rows{"\"http://127.0.0.1/1.jpg"},
         Log{kStart, kDecode, kDecodeDone, counted(1)},
         ""},
        {"5.36 packages: a character whose second byte is \\ keeps it",
         base::utf8_to_gbk("<img src=\"http:\\/\\/127.0.0.1\\/運動\\/运\\/1.jpg\">"),
         rules(),
         {.tmall536 = true},
         Rows{base::utf8_to_gbk("\"http://127.0.0.1/運動/运/1.jpg")},
         Log{kStart, kDecode, kDecodeDone, counted(1)},
         ""},
        {"5.36 packages: the repair runs on the decoded descriptions too",
         "<img src=\"\" http://127.0.0.1:8080/2.jpg\"\">" + cell,
         rules(),
         {.tmall536 = true},
         Rows{"\"http://127.0.0.1:8080/2.jpg", "\"http://127.0.0.1/1.jpg"},
         Log{kStart, kSpecial, kSpecialDone, kDecode, kDecodeDone, kSpecial, kSpecialDone,
             counted(2)},
         "<img src=\"\"http://127.0.0.1:8080/2.jpg\"\">" + decoded_cell},
        {"5.36 packages: only the decoded descriptions need the repair",
         "x" + cell,
         rules(),
         {.tmall536 = true},
         Rows{"\"http://127.0.0.1/1.jpg"},
         Log{kStart, kDecode, kDecodeDone, kSpecial, kSpecialDone, counted(1)},
         "x" + decoded_cell},
        {"a changed candidate longer than the room kept for such texts",
         "\"nm:1:0:|http://127.0.0.1/" + std::string(3 << 20, 'x') + ".jpg;\",\"x\"",
         rules(),
         {},
         Rows{"#nm:1:0:|http://127.0.0.1/" + std::string(3 << 20, 'x') + ".jpg"},
         Log{kStart, counted(1)},
         ""},
        {"picture-column entries get the local-picture marker",
         "\"Nm1:1:0:|http://127.0.0.1/p.jpg;nm2:1:1:|;\",\"x\"",
         rules(),
         {},
         Rows{"#Nm1:1:0:|http://127.0.0.1/p.jpg", "#nm2:1:1:|"},
         Log{kStart, counted(2)},
         ""},
        {"exact duplicates go, rows differing in letter case stay",
         "<img src=\"\"http://127.0.0.1/1.jpg\"\"><img src=\"\"HTTP://127.0.0.1/1.JPG\"\">"
         "<div style=\"\"background:url(http://127.0.0.1/1.jpg)\"\"><img "
         "src=\"\"http://127.0.0.1/1.jpg\"\">",
         {R"(src=""?(["']http[^"]+))", R"(src=""?(["']http[^"]+))", R"(url(\(http[^)]+))", "last"},
         {},
         Rows{"\"http://127.0.0.1/1.jpg", "\"HTTP://127.0.0.1/1.JPG", "(http://127.0.0.1/1.jpg"},
         Log{kStart, counted(3)},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Listed listed = list(c.package, c.rules, c.switches);
        EXPECT_TRUE(listed.result.package_read);
        // Order matters: rows follow the order of the rules first. With protected pictures the
        // alicdn address stands first in the text but second in the rows, since only the last rule
        // finds it.
        EXPECT_EQ(listed.rows, c.rows);
        expect_log(listed.log, c.log);
        EXPECT_EQ(listed.result.row_count, static_cast<int>(c.rows.size()));
        // An empty text field means that the case does not pin the package text.
        if (!c.text.empty()) {
            EXPECT_EQ(listed.result.package_text, c.text);
        }
    }
}

// A stop asked for once the listing has begun: the listing says so and lists nothing of a
// package that holds rows; without the stop the same listing is whole.
TEST_F(ListingTest, StopEndsTheListingWithNothingListed) {
    const auto generated = testing::generate_package(dir_, "shop", {.items = 300});
    const std::size_t held = testing::expected_rows(generated.planted, false).size();
    // Without rows in the package, the empty list of the stopped run would prove nothing.
    ASSERT_GT(held, 0u);
    // Both runs use the same package and differ only in the stop request, so the whole run shows
    // that the stop is what empties the other.
    for (const bool stop_asked : {true, false}) {
        SCOPED_TRACE(stop_asked ? "stopped" : "whole");
        // Made anew for each run, because a stop request cannot be taken back.
        std::stop_source stop;
        std::vector<std::string> log;
        MemoryAddressList list;
        const ListingResult result = list_package(
            generated.package, rules(), {},
            [&](std::string_view message) {
                log.emplace_back(message);
                // The first message is kStart, so the request arrives after the listing has begun.
                // The closing message asks again, which has no further effect on a stop_source.
                if (stop_asked) {
                    stop.request_stop();
                }
            },
            list, stop.get_token());
        // A stopped listing still counts the package as read; only the stopped flag and the log
        // tell it apart from a package without rows.
        EXPECT_TRUE(result.package_read);
        EXPECT_EQ(result.stopped, stop_asked);
        if (stop_asked) {
            EXPECT_EQ(result.row_count, 0);
            EXPECT_TRUE(list.rows().empty());
            // The stopped line takes the place of the count line, so no number of rows is
            // reported.
            expect_log(log, {kStart, std::string(kListingStoppedLine)});
        } else {
            EXPECT_EQ(static_cast<std::size_t>(result.row_count), held);
            EXPECT_EQ(log.back(), counted(result.row_count));
        }

        // Read row by row, the listing stops alike and hands no row.
        std::stop_source read_stop;
        std::vector<std::string> read_log;
        int handed = 0;
        const ListingResult read = read_package_rows(
            generated.package, rules(), {},
            [&](std::string_view message) {
                read_log.emplace_back(message);
                if (stop_asked) {
                    read_stop.request_stop();
                }
            },
            [&handed](std::string_view) { ++handed; }, read_stop.get_token());
        EXPECT_EQ(read.stopped, stop_asked);
        EXPECT_EQ(read_log, log);
        // The handler is called once per counted row: not at all when stopped, and held times when
        // whole.
        EXPECT_EQ(handed, result.row_count);
    }
}

TEST_F(ListingTest, MissingPackageListsNothing) {
    const Listed listed = list_path(dir_ / "missing.csv", rules());
    // The log cannot tell a missing file from a package without rows, as both give kStart and
    // counted(0). This flag can.
    EXPECT_FALSE(listed.result.package_read);
    EXPECT_TRUE(listed.rows.empty());
    EXPECT_EQ(listed.log, (std::vector<std::string>{kStart, counted(0)}));
}

// Whatever follows a zero byte is not in the package text, so saving that text over the file
// would lose it: listing says so, and only zeros after the text lose nothing.
TEST_F(ListingTest, TextAfterAZeroIsReportedNeverSilentlyDropped) {
    // Writes the FF FE mark, then each character as its byte followed by a zero, so it suits ASCII
    // only. Every call adds a mark: the appended utf16("c") puts FF FE 63 00 after the zero
    // character.
    const auto utf16 = [](std::string_view ascii) {
        std::string bytes("\xFF\xFE", 2);
        for (const char c : ascii) {
            bytes += c;
            bytes += '\0';
        }
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool text_after_zero;
    };
    // Lengths are given wherever a literal holds zero bytes. In UTF-16 only a zero pair that lines
    // up with a character ends the text: utf16("a") plus "\0x" is 61 00 00 78 after the mark,
    // which reads as U+0061 and U+7800, so its two neighbouring zeros belong to different
    // characters.
    const Case cases[] = {
        {"no zero", "a,b\r\nc,d\r\n", false},
        {"text after a zero byte", std::string("a,b\r\n\0c,d\r\n", 11), true},
        {"only zeros after the text", std::string("a,b\r\n\0\0\0", 8), false},
        {"a spreadsheet's bytes", std::string("\xD0\xCF\x11\xE0\0\0\0\0\x3E\0\x03", 11), true},
        {"UTF-16 text after a zero character", utf16("a,b") + std::string("\0\0", 2) + utf16("c"),
         true},
        {"UTF-16 ending in a zero character", utf16("a,b") + std::string("\0\0", 2), false},
        {"UTF-16 zero bytes that are not a zero character", utf16("a") + std::string("\0x", 2),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Listed listed = list(c.bytes, rules());
        EXPECT_EQ(listed.result.text_after_zero, c.text_after_zero);
        // Searched for anywhere in the log, since this test does not pin the other lines. The flag
        // and the warning have to agree in both directions.
        const bool warned = std::find(listed.log.begin(), listed.log.end(),
                                      std::string(kTextAfterZeroLine)) != listed.log.end();
        EXPECT_EQ(warned, c.text_after_zero);
    }
}

// The stamp tells a later run whether the file is still the one that was listed.
TEST_F(ListingTest, StampOfTheListedFile) {
    const Listed listed = list("<img src='http://127.0.0.1/1.jpg'>", rules());
    const fs::path path = dir_ / "items.csv";
    // The stamp is optional and is dereferenced below, so the test has to end here when there is
    // none.
    ASSERT_TRUE(listed.result.stamp);
    EXPECT_EQ(listed.result.stamp->path, path);
    EXPECT_TRUE(is_unchanged(*listed.result.stamp, path));
    EXPECT_FALSE(is_unchanged(*listed.result.stamp, dir_ / "other.csv"));

    // Appending changes the size, and the stream is closed before the next line looks at the file.
    std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    EXPECT_FALSE(is_unchanged(*listed.result.stamp, path));
    // A file that could not be read gets no stamp, so there is nothing for a later run to compare
    // with.
    EXPECT_FALSE(list_path(dir_ / "missing.csv", rules()).result.stamp);

    // Another file of the same size and time put in its place is another file all the same.
    const Listed again = list("<img src='http://127.0.0.1/1.jpg'>", rules());
    ASSERT_TRUE(again.result.stamp);
    const fs::path other = dir_ / "same.csv";
    std::ofstream(other, std::ios::binary) << "<img src='http://127.0.0.1/2.jpg'>";
    // The time is copied before the rename, while the listed file is still in place to read it
    // from.
    fs::last_write_time(other, fs::last_write_time(path));
    fs::rename(other, path);
    // Confirms that the sizes really are equal; otherwise the last check could pass on the size
    // alone.
    EXPECT_EQ(fs::file_size(path), again.result.stamp->file.size);
    EXPECT_FALSE(is_unchanged(*again.result.stamp, path));
}

TEST_F(ListingTest, Utf16PackageIsReadAsGbk) {
    // "图" in UTF-16LE, then an address; the text ends at the first zero character.
    std::string utf16("\xFF\xFE\xFE\x56", 4);
    for (const char c : std::string("<img src='http://127.0.0.1/1.jpg'>")) {
        utf16 += c;
        utf16 += '\0';
    }
    // A zero character and then an x, which must not show up in the text expected below.
    utf16 += std::string("\0\0x\0", 4);
    const Listed listed = list(utf16, rules());
    // The bytes FE 56 are U+56FE, which GBK writes as CD BC. The FF FE mark leaves no trace in the
    // text.
    EXPECT_EQ(listed.result.package_text, "\xCD\xBC<img src='http://127.0.0.1/1.jpg'>");
    EXPECT_EQ(listed.rows, std::vector<std::string>{"'http://127.0.0.1/1.jpg"});
}

// UTF-16 bytes that make no character are not in the package text, so saving it would lose them:
// listing says so and marks the listing, and its stamp, as not whole.
TEST_F(ListingTest, Utf16BytesThatMakeNoCharacterAreReported) {
    const std::string utf16 =
        "\xFF\xFE" + base::utf8_to_utf16le("<img src='http://127.0.0.1/1.jpg'>");
    struct Case {
        const char* name;
        std::string bytes;
        bool whole;
    };
    // A byte without a partner, or half a pair, makes the listing not whole, but only before the
    // zero character that ends the text. 3D D8 is U+D83D, a first half, and substr(2) drops the
    // second mark so that "<" follows it, which is no second half. The GBK cases are read as
    // UTF-16 because of their FF FE and depend on the byte count: the title line is 10 bytes with
    // "\n", which pair up, and 11 with "\r\n", which leave one over.
    const Case cases[] = {
        {"whole", utf16, true},
        {"an odd last byte", utf16 + "x", false},
        {"half a surrogate pair", utf16 + std::string("\x3D\xD8", 2) + utf16.substr(2), false},
        {"an odd byte after a zero character", utf16 + std::string("\0\0x", 3), true},
        {"a GBK file that starts with FF FE", "\xFF\xFE" + base::utf8_to_gbk("标题,图片\n"), true},
        {"an odd GBK file that starts with FF FE", "\xFF\xFE" + base::utf8_to_gbk("标题,图片\r\n"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Listed listed = list(c.bytes, rules());
        EXPECT_EQ(listed.result.decoded_whole, c.whole);
        ASSERT_TRUE(listed.result.stamp);
        // The same verdict is kept in the stamp, so it stays known where only the stamp is at
        // hand.
        EXPECT_EQ(listed.result.stamp->whole, c.whole);
        const bool warned = std::find(listed.log.begin(), listed.log.end(),
                                      std::string(kNotDecodedWholeLine)) != listed.log.end();
        EXPECT_EQ(warned, !c.whole);
    }
}

// Characters GBK lacks stay in the text as GB18030's four bytes, and the stamp says the text came
// from UTF-16, so that saving can write them back; a GBK file's stamp says GBK.
TEST_F(ListingTest, Utf16CharactersGbkLacksAreHeld) {
    const std::string utf8 = "<p>😀♡₩한</p><img src='http://127.0.0.1/1.jpg'>";
    const Listed listed = list("\xFF\xFE" + base::utf8_to_utf16le(utf8), rules());
    // Compared by converting back to UTF-8, which shows that no character was lost or replaced on
    // the way.
    EXPECT_EQ(base::gbk_to_utf8(listed.result.package_text), utf8);
    EXPECT_EQ(listed.rows, std::vector<std::string>{"'http://127.0.0.1/1.jpg"});
    ASSERT_TRUE(listed.result.stamp);
    EXPECT_EQ(listed.result.stamp->encoding, PackageEncoding::utf16le);
    const Listed gbk = list(base::utf8_to_gbk("<p>图</p>"), rules());
    ASSERT_TRUE(gbk.result.stamp);
    EXPECT_EQ(gbk.result.stamp->encoding, PackageEncoding::gbk);
}

// Enough rows that they are shared out among threads by their hash: the first of every row text
// stays, in list order, and texts that differ only in letter case are different rows.
TEST(RemoveDuplicateRows, KeepsTheFirstOfEveryTextInListOrder) {
    std::vector<std::string> rows;
    // A fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 random(28);
    for (int i = 0; i < 200000; ++i) {
        // Numbers from 0 to 60000 in two spellings make at most 120002 different texts, so at
        // least 79998 of the 200000 rows are duplicates.
        const auto n = std::uniform_int_distribution<int>(0, 60000)(random);
        const bool upper = std::uniform_int_distribution<int>(0, 3)(random) == 0;
        rows.push_back((upper ? "\"HTTP://127.0.0.1/" : "\"http://127.0.0.1/") + std::to_string(n) +
                       ".jpg");
    }
    std::vector<std::string> expected;
    std::set<std::string> seen;
    for (const auto& row : rows) {
        // insert().second is true only the first time a text is seen, which keeps first
        // occurrences in list order without any sharing among threads.
        if (seen.insert(row).second) {
            expected.push_back(row);
        }
    }
    // Works on the vector in place, so the expected rows had to be gathered beforehand.
    remove_duplicate_rows(rows);
    EXPECT_EQ(rows, expected);
}

}  // namespace
}  // namespace picmove::package
