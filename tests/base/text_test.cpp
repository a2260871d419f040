#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text/base64.h"
#include "base/text/digests.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "base/text/percent_encoding.h"
#include "base/text/text_pieces.h"
#include "base/text/timestamp.h"

namespace picmove::base {
namespace {

constexpr auto npos = std::string::npos;

// "乗" (81 5C) and "亅" (81 7C) end in "\" and "|"; "丂" (81 40) ends in "@".
const std::string kBackslashChar = "\x81\x5C";
const std::string kBarChar = "\x81\x7C";

TEST(GbkSearch, NeverMatchesOnSecondByte) {
    struct Case {
        std::string text, pattern;
        std::size_t from, expected;
    };
    const std::vector<Case> cases = {
        {"a" + kBarChar + "|b", "|", 0, 3},
        {kBackslashChar + "\\", "\\", 0, 2},
        {kBackslashChar, "\\", 0, npos},
        {"\x81\x81\x81\x7C|", "|", 0, 4},
        {"\x81\x81\x81\x7C|", "\x7C|", 0, npos},
        {"\x81\x81\x81\x81\x7C|", "\x7C|", 0, 4},
        {"abcabc", "bc", 2, 4},
        {"abc", "", 3, 3},
        {"abc", "x", 9, npos},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find_text(c.text, c.pattern, c.from), c.expected) << c.text << " / " << c.pattern;
    }
}

TEST(GbkSearch, FoldedFindIgnoresOnlyAsciiLetterCase) {
    EXPECT_EQ(find_text_folded("x_.WEBP", "_.webp"), 1u);
    EXPECT_EQ(find_text_folded("\xC1\xC2", "\xE1\xE2"), npos);  // high bytes are not folded
    EXPECT_EQ(find_text_folded("\x81Zz", "z"), 2u);             // "\x81Z" is one character
    EXPECT_EQ(find_text_folded("ab", "abc"), npos);
}

TEST(GbkSearch, ReplaceAll) {
    EXPECT_EQ(replace_all("a.jpg a.jpg", "a.jpg", "b"), "b b");
    EXPECT_EQ(replace_all("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replace_all(kBackslashChar + "\\", "\\", "/"), kBackslashChar + "/");
    EXPECT_EQ(replace_all("abc", "", "x"), "abc");
    EXPECT_EQ(replace_all_folded("\" HTTP \" http", "\" http", "\"http"), "\"http \"http");
    EXPECT_EQ(replace_all_folded("X_.WebP_.webp", "_.webp", ""), "X");
}

TEST(TextPieces, SplitKeepsInnerEmptyPiecesAndDropsEmptyLast) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(split("a.b.c", "."), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(split("a.b.", "."), (Pieces{"a", "b"}));
    EXPECT_EQ(split(".a..b", "."), (Pieces{"", "a", "", "b"}));
    EXPECT_EQ(split("", "."), Pieces{});
    EXPECT_EQ(split("\x81.x", "."), Pieces{"\x81.x"});
}

TEST(TextPieces, TrimRemovesAsciiAndFullWidthSpaces) {
    EXPECT_EQ(trim_spaces("  \xA1\xA1 a b \xA1\xA1 "), "a b");
    EXPECT_EQ(trim_spaces("\xA1\xA1"), "");
    // "\xB0\xA1" is one character ending in A1: the A1 A1 at the end is not a full-width space.
    EXPECT_EQ(trim_spaces("\xB0\xA1\xA1"), "\xB0\xA1\xA1");
}

TEST(TextPieces, TextBetweenAndAfterLast) {
    EXPECT_EQ(text_between("x[a]b[c]", "[", "]"), "a");
    EXPECT_EQ(text_between("x[a", "[", "]"), "");
    EXPECT_EQ(text_between("x[a", "[", ""), "a");
    EXPECT_EQ(text_between("xa]", "[", "]"), "");
    EXPECT_EQ(text_after_last("a/b/c", "/"), "c");
    EXPECT_EQ(text_after_last("abc", "/"), "");
    EXPECT_EQ(all_texts_between("<a> 1 </a><a></a><a>2</a><a>3", "<a>", "</a>"),
              (std::vector<std::string>{"1", "2"}));
}

TEST(Encoding, RoundTripsAndMarksWhatGbkCannotHold) {
    const std::string utf8 = "图片搬家 abc";
    const std::string gbk = utf8_to_gbk(utf8);
    EXPECT_EQ(gbk, "\xCD\xBC\xC6\xAC\xB0\xE1\xBC\xD2 abc");
    EXPECT_EQ(gbk_to_utf8(gbk), utf8);
    EXPECT_EQ(utf16le_to_gbk(gbk_to_utf16le(gbk)), gbk);
    EXPECT_EQ(utf16le_to_utf8(utf8_to_utf16le(utf8)), utf8);
    EXPECT_EQ(utf8_to_gbk("a😀b"), "a?b");
    EXPECT_EQ(utf8_to_gbk("a\xFF"
                          "b"),
              "a?b");
    EXPECT_EQ(utf16le_to_gbk(std::string("a\0\x3D\xD8\x00\xDE"
                                         "b\0",
                                         8)),
              "a?b");
    EXPECT_EQ(gbk_to_utf8(kBarChar), "亅");
    EXPECT_EQ(gbk_to_utf8(""), "");
}

// A UTF-16 package's characters that GBK lacks are held as GB18030's four bytes and come back
// whole; GBK's own bytes, the euro sign of code page 936 included, mean what they did.
TEST(Encoding, Gb18030HoldsWhatGbkLacks) {
    const std::string utf8 = "标题😀♡₩한 abc";
    const std::string utf16 = utf8_to_utf16le(utf8);
    const Conversion held = utf16le_to_gb18030(utf16);
    EXPECT_TRUE(held.whole);
    EXPECT_EQ(held.text.substr(0, 4), utf8_to_gbk("标题"));
    EXPECT_EQ(held.text.size(), 4 + 4 * 4 + 4u);
    EXPECT_FALSE(holds_only_gbk(held.text));
    EXPECT_TRUE(has_four_byte_characters(held.text));
    EXPECT_EQ(gbk_to_utf16le(held.text), utf16);
    EXPECT_EQ(gbk_to_utf8(held.text), utf8);
    EXPECT_EQ(utf16le_to_gb18030(gbk_to_utf16le(utf8_to_gbk("图片搬家 abc"))).text,
              utf8_to_gbk("图片搬家 abc"));
    EXPECT_TRUE(holds_only_gbk(utf8_to_gbk("图片搬家 abc|") + kBarChar));
    // A digit after a character's second byte starts nothing; only one after a lead byte does.
    EXPECT_FALSE(has_four_byte_characters(utf8_to_gbk("中1图2 a9") + kBarChar + "7"));
    EXPECT_FALSE(
        has_four_byte_characters("\x80"
                                 "1\xFF"
                                 "2"));
    EXPECT_TRUE(has_four_byte_characters("a" + held.text.substr(4, 4)));
    EXPECT_EQ(gbk_to_utf8("\x80"), "€");
    EXPECT_EQ(gbk_to_utf16le("\x80"), "\xAC\x20");
    // A character that code page 936 lacks and GB18030 holds in two bytes (ǹ), and the euro sign,
    // which code page 936 holds in one byte and GB18030 in two others.
    const std::string rare = utf8_to_utf16le("ǹ€");
    const Conversion rare_held = utf16le_to_gb18030(rare);
    EXPECT_TRUE(rare_held.whole);
    EXPECT_EQ(rare_held.text, "\xA8\xBF\x80");
    EXPECT_FALSE(holds_only_gbk(rare_held.text));
    EXPECT_EQ(gb18030_to_utf16le(rare_held.text), rare);
    EXPECT_EQ(gb18030_to_utf16le(held.text), utf16);
    // Characters GBK lacks take more room than a UTF-16 text is first given.
    std::string lacking;
    for (int i = 0; i < 1000; ++i) {
        lacking += "♡₩";
    }
    const Conversion grown = utf16le_to_gb18030(utf8_to_utf16le(lacking + "标题"));
    EXPECT_TRUE(grown.whole);
    EXPECT_EQ(grown.text.size(), 8004u);
    EXPECT_EQ(gbk_to_utf8(grown.text), lacking + "标题");
    // Checked part by part: a character across two parts is whole, one at the very end is not.
    std::string long_text = "a";
    for (int i = 0; i < 40000; ++i) {
        long_text += utf8_to_gbk("中");
    }
    EXPECT_TRUE(holds_only_gbk(long_text));
    EXPECT_FALSE(holds_only_gbk(long_text + held.text.substr(4, 4)));
    EXPECT_FALSE(holds_only_gbk(long_text + "\xD6"));

    // What makes no character is not whole: an odd last byte, half a surrogate pair.
    struct Case {
        const char* name;
        std::string utf16;
        std::string text;
    };
    const Case broken[] = {
        {"odd last byte", std::string("a\0b", 3), "a?"},
        {"high surrogate alone",
         std::string("a\0\x3D\xD8"
                     "b\0",
                     6),
         "a?b"},
        {"low surrogate alone",
         std::string("\x00\xDE"
                     "b\0",
                     4),
         "?b"},
        {"high surrogate at the end", std::string("a\0\x3D\xD8", 4), "a?"},
    };
    for (const Case& c : broken) {
        const Conversion converted = utf16le_to_gb18030(c.utf16);
        EXPECT_FALSE(converted.whole) << c.name;
        EXPECT_EQ(converted.text, c.text) << c.name;
    }
}

// The package text holds GB18030: what code page 936 lacks, in two bytes or in four, converts
// whole and leaves the characters after it as they were; only bytes that make no character are
// lost, each as one "?".
TEST(Encoding, Gb18030TextConvertsWholeCharacterByCharacter) {
    struct Case {
        const char* name;
        std::string gb18030;
        std::string utf8;
        bool back;  // whether utf8_to_gb18030 gives the bytes again
    };
    const Case cases[] = {
        {"two bytes code page 936 lacks", "\xA8\xBF", "ǹ", true},
        {"another, then GBK", "\xFE\x50\xD6\xD0", "⺁中", true},
        {"a user-defined code", "\xAA\xA1", "\xEE\x80\x80", true},
        {"four bytes", "\x94\x39\xFC\x36", "😀", true},
        {"a 5.36 description", "#1#a#b#3#<p>\xA8\xBF\x94\x39\xFC\x36</p>#1#a#b#3#",
         "#1#a#b#3#<p>ǹ😀</p>#1#a#b#3#", true},
        {"GBK around them", "\xD6\xD0\xA8\xBF\xCE\xC4\x94\x39\xFC\x36|", "中ǹ文😀|", true},
        {"code page 936's euro sign", "\x80\xA8\xBF", "€ǹ", true},
        {"a lead byte before a space", "\xA8 \xA8\xBF", "? ǹ", false},
        {"two bytes cut at the end", "\xA8\xBF\xA8", "ǹ?", false},
        {"four bytes cut at the end", "\xA8\xBF\x94\x39\xFC", "ǹ?9?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gbk_to_utf8(c.gb18030), c.utf8);
        EXPECT_EQ(gbk_to_utf16le(c.gb18030), utf8_to_utf16le(c.utf8));
        EXPECT_EQ(gb18030_to_utf16le(c.gb18030), utf8_to_utf16le(c.utf8));
        if (c.back) {
            EXPECT_EQ(utf8_to_gb18030(c.utf8), c.gb18030);
            EXPECT_EQ(utf16le_to_gb18030(utf8_to_utf16le(c.utf8)).text, c.gb18030);
        }
    }
    // What makes no UTF-8 character, and a character cut at the end.
    EXPECT_EQ(utf8_to_gb18030("a\xFF"
                              "ǹ\xC7"),
              "a?\xA8\xBF?");
    // A text that must be GBK still gets "?" for them.
    EXPECT_EQ(utf8_to_gbk("ǹ😀中"), "??\xD6\xD0");
}

// Texts converted one after another into one output come out as each alone would, whatever the
// text before left unfinished: ASCII (copied as it is, its high bits looked for eight bytes at a
// time and in the bytes after), GBK, what only GB18030 holds, and bytes that make no character.
TEST(Encoding, TextsInTurnConvertAsEachAlone) {
    const std::vector<std::string> texts = {
        "\"http://127.0.0.1:1/a.jpg",
        "",
        "\xA8",
        "abc",
        "\xCD\xBC\xC6\xAC",
        "\x94\x39\xFC",
        "#name:1:0:|http://127.0.0.1:1/b.png",
        "\xA8\xBF\x94\x39\xFC\x36",
        "abcdefgh\xD6\xD0",
        "abcdefghijklmno\x80",
        "\x80" + std::string(15, 'a'),
        std::string(200, '\x80'),
        "\xA8 \xFF" + kBarChar,
        "http://127.0.0.1:1/last.jpg",
    };
    GbkToUtf8 conversion;
    std::string out = "before\n";
    std::string expected = out;
    for (const std::string& text : texts) {
        conversion.append(text, out);
        expected += gbk_to_utf8(text);
        ASSERT_EQ(out, expected) << text;
    }
}

// The characters where code page 936 as Windows has it, GBK as glibc has it and GB18030 part ways
// convert to the same bytes on every system. Windows' code page 936 holds the user-defined areas,
// a few unassigned codes and the two-byte codes that GB18030 gave characters of their own as
// private-use characters; GBK text holds none of them, and GB18030 the characters (the euro sign
// of A2 E3, ḿ, the vertical forms, the radicals of FE 50 on) where Windows' code page 936 has its
// private-use ones. GBK text drops the tags of a region's flag, as glibc does.
TEST(Encoding, WhereTheCodePagesPartEverySystemGivesTheSameBytes) {
    struct Decoding {
        const char* name;
        std::string bytes;
        std::string utf8;
        bool only_gbk;
    };
    const Decoding decodings[] = {
        {"code page 936's euro byte", "\x80", "€", true},
        {"GB18030's euro sign", "\xA2\xE3", "€", false},
        {"a vertical form", "\xA6\xD9", "︐", false},
        {"a letter", "\xA8\xBC", "ḿ", false},
        {"a character above the plane in two bytes", "\xFE\x51", "𠂇", false},
        {"the third user-defined area", "\xA1\x40", "\xEE\x93\x86", false},
        {"an unassigned code", "\xA2\xA0", "\xEE\x96\x85", false},
        {"the byte that starts nothing", "\xFF", "?", false},
        {"a private-use character moved to four bytes", "\x83\x36\xC7\x39", "\xEE\x9D\xAC", false},
        {"the ends of the four-byte codes",
         "\x81\x30\x81\x30\x84\x31\xA4\x39\x90\x30\x81\x30\xE3\x32\x9A\x35",
         "\xC2\x80\xEF\xBF\xBF𐀀\xF4\x8F\xBF\xBF", false},
        {"a four-byte code past the plane's", "\x84\x31\xA5\x30", "?1?0", false},
        {"a four-byte code past the last plane", "\xE3\x32\x9A\x36", "?2?6", false},
    };
    for (const Decoding& c : decodings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gbk_to_utf8(c.bytes), c.utf8);
        EXPECT_EQ(gbk_to_utf16le(c.bytes), utf8_to_utf16le(c.utf8));
        EXPECT_EQ(gb18030_to_utf16le(c.bytes), utf8_to_utf16le(c.utf8));
        EXPECT_EQ(holds_only_gbk(c.bytes), c.only_gbk);
    }
    struct Encoding {
        const char* name;
        std::string utf8;
        std::string gbk;
        std::string gb18030;
    };
    const Encoding encodings[] = {
        {"the euro sign", "€", "\x80", "\x80"},
        {"the private-use character of a user-defined code", "\xEE\x80\x80", "?", "\xAA\xA1"},
        {"one whose code page 936 code GB18030 gave another character", "\xEE\x9D\xAC", "?",
         "\x83\x36\xC7\x39"},
        {"one that GB18030 has no code for", "\xEE\x9E\x8D", "?", "?"},
        {"a character above the plane with two bytes", "𠂇", "?", "\xFE\x51"},
        {"a tag of a region's flag",
         "a\xF3\xA0\x80\x81"
         "b",
         "ab", "ab"},
        {"the ends of the four-byte codes", "\xC2\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "???",
         "\x81\x30\x81\x30\x84\x31\xA4\x39\xE3\x32\x9A\x35"},
    };
    for (const Encoding& c : encodings) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8_to_gbk(c.utf8), c.gbk);
        EXPECT_EQ(utf16le_to_gbk(utf8_to_utf16le(c.utf8)), c.gbk);
        EXPECT_EQ(utf8_to_gb18030(c.utf8), c.gb18030);
        EXPECT_EQ(utf16le_to_gb18030(utf8_to_utf16le(c.utf8)).text, c.gb18030);
    }
}

// A four-byte character is lead byte, digit, lead byte, digit: no search, split or text between
// markers takes a digit inside it, or the bytes across its middle, for a character of their own.
TEST(GbkSearch, NeverMatchesInsideAFourByteCharacter) {
    const std::string smile = utf16le_to_gb18030(utf8_to_utf16le("😀")).text;
    const std::string won = utf16le_to_gb18030(utf8_to_utf16le("₩")).text;
    ASSERT_EQ(smile.size(), 4u);
    ASSERT_TRUE(smile[1] >= '0' && smile[1] <= '9' && smile[3] >= '0' && smile[3] <= '9');
    const std::string digit_in = std::string(1, smile[1]);
    const std::string text = "a" + smile + won + "b" + digit_in;
    EXPECT_EQ(find_text(text, digit_in), text.size() - 1);
    EXPECT_EQ(find_text(text, std::string(1, smile[3])),
              smile[3] == smile[1] ? text.size() - 1 : std::string::npos);
    // The second half of one character and the first half of the next.
    const std::string across = smile.substr(2) + won.substr(0, 2);
    EXPECT_EQ(text.find(across), 3u);
    EXPECT_EQ(find_text(text, across), std::string::npos);
    EXPECT_EQ(find_text(text, won), 5u);
    EXPECT_EQ(find_text(smile + smile, smile.substr(2) + smile.substr(0, 2)), std::string::npos);
    EXPECT_EQ(find_text(smile + smile + smile, smile, 1), 4u);
    EXPECT_EQ(find_text_folded(text, across), std::string::npos);
    EXPECT_EQ(split(text, digit_in), (std::vector<std::string>{"a" + smile + won + "b"}));
    EXPECT_EQ(split(text, across), std::vector<std::string>{text});
    EXPECT_EQ(text_between(text, digit_in, "b"), "");
    EXPECT_EQ(text_between(text, "a", digit_in), smile + won + "b");
    EXPECT_EQ(replace_all(smile + won, across, "x"), smile + won);
    // A lead byte and a digit that no second half follows are no character: what follows them
    // starts one.
    EXPECT_EQ(find_text("\xDA"
                        "7\"",
                        "\""),
              2u);
    EXPECT_EQ(find_text(smile.substr(0, 2) + "\"" + smile, "\""), 2u);
}

TEST(Base64, EncodesAndDecodesAsTheAssistantDoes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xE5\x9B\xBE", "5Zu+"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64_encode(plain), encoded);
        EXPECT_EQ(base64_decode(encoded), plain);
    }
    EXPECT_EQ(base64_decode(base64_encode(std::string("a\0b", 3))), "ab");
}

TEST(Base64, WellFormedness) {
    EXPECT_TRUE(is_well_formed_base64("Zm9v"));
    EXPECT_TRUE(is_well_formed_base64("Zg=="));
    EXPECT_FALSE(is_well_formed_base64(""));
    EXPECT_FALSE(is_well_formed_base64("Zm9"));
    EXPECT_FALSE(is_well_formed_base64("Z=9v"));
    EXPECT_FALSE(is_well_formed_base64("Z==="));
    EXPECT_FALSE(is_well_formed_base64("Zm9v\nZm9v"));
}

TEST(Md5, LowerCaseHex) {
    EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5_hex("http://127.0.0.1/x.jpg").size(), 32u);
}

TEST(Timestamp, ShowsTimeDownToItsLastNonZeroPart) {
    struct Case {
        LocalTime time;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{2026, 1, 2, 0, 0, 0}, "2026年1月2日"},
        {{2026, 1, 2, 9, 5, 0}, "2026年1月2日9时5分"},
        {{2026, 1, 2, 9, 0, 0}, "2026年1月2日9时"},
        {{2026, 12, 31, 0, 0, 7}, "2026年12月31日0时0分7秒"},
        {{2026, 12, 31, 23, 0, 7}, "2026年12月31日23时0分7秒"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timestamp_text(c.time), c.expected);
    }
    EXPECT_EQ(log_line({2026, 1, 2, 0, 0, 0}, "  x\r\n"), "2026年1月2日  x\r\n");
}

TEST(PercentEncoding, UnreservedAndNamedCharactersPassTheRestIsEncoded) {
    EXPECT_EQ(percent_encoded("aZ09-._~"), "aZ09-._~");
    EXPECT_EQ(percent_encoded("a&b=c d%\xCD\xBC/"), "a%26b%3Dc%20d%25%CD%BC%2F");
    EXPECT_EQ(percent_encoded("O1CN01_!!9.jpg/x", "!/"), "O1CN01_!!9.jpg/x");
    EXPECT_EQ(percent_encoded("", "!"), "");
}

}  // namespace
}  // namespace picmove::base
