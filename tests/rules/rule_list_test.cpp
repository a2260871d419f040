/*
 * Checks the path of a rule from text to working pattern: splitting the dotted wire text, encoding
 * and decoding pattern lists, reading a rule file, and matching with the built-in patterns. The
 * last test compiles those patterns with Boost.Regex and runs them on snippets of package text, so
 * a changed pattern shows there which addresses it gains or loses.
 */
#include "rules/rule_list.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>

namespace picmove::rules {
namespace {

using Entries = std::vector<std::string>;

TEST(SplitRuleList, DotsZeroBytesAndDoubleByteCharacters) {
    struct Case {
        const char* name;
        std::string answer;
        Entries entries;
    };
    // Dots separate, but an empty piece counts only before a dot, never after the last one. The
    // text with the zero byte passes its length of 6, without which the string would stop at that
    // byte and the cut would go untested.
    const std::vector<Case> cases = {
        {"three pieces", "a.b.c", {"a", "b", "c"}},
        {"a dot at the end adds nothing", "a.b.", {"a", "b"}},
        {"adjacent dots give an empty entry", "a..b", {"a", "", "b"}},
        {"a dot at the start gives an empty first entry", ".a", {"", "a"}},
        {"empty answer", "", {}},
        {"no dot at all", "<html>error</html>", {"<html>error</html>"}},
        {"cut at the zero byte", std::string("a.b\0.c", 6), {"a", "b"}},
        {"a dot as second byte of a GBK character", "a\x81.b.c", {"a\x81.b", "c"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_rule_list(c.answer), c.entries) << c.name;
    }
}

TEST(RuleList, WireTextRoundTripsPatternsHoldingDots) {
    const Entries patterns = {R"(src=(["']http://a\.cn/[^"]+))", "", "x.y"};
    const std::string wire = encode_rule_list(patterns);
    // Three patterns need two separators. A higher count would mean that a dot from inside a
    // pattern reached the wire unencoded, where splitting would break the pattern in two. The
    // empty pattern must survive as an empty entry.
    EXPECT_EQ(std::count(wire.begin(), wire.end(), '.'), 2);
    EXPECT_EQ(rule_patterns(split_rule_list(wire)), patterns);
}

TEST(RuleFile, SkipsCommentsAndFillsInTheHost) {
    const std::string file = "# comment\r\n\r\nfirst\r\n(x{image_space_host}y)\nlast";
    // The file mixes both line endings and has none after its last line. The host's dots come out
    // escaped, so that in the regular expression they match only a dot.
    EXPECT_EQ(parse_rule_file(file, "img.shop-cdn.com"),
              (Entries{"first", R"((ximg\.shop-cdn\.comy))", "last"}));
}

TEST(DefaultRules, CompileAndRecogniseEachForm) {
    const Entries patterns = default_rule_patterns();
    // Asserted because the cases index this list by rule number.
    ASSERT_EQ(patterns.size(), 5u);
    struct Case {
        std::size_t rule;
        std::string text;
        std::string row;  // sub-match 1 of the first match, empty for none
    };
    // For rules 0, 1, 2 and 4 the sub-match starts with the one character before the address: a
    // quote, =, ( or >. Of a doubled quote only the second is taken. Rule 3 yields a whole picture
    // entry up to its semicolon. Rules 0 and 4 complement each other: addresses on img.alicdn.com
    // are left by the first and found by the second.
    const std::vector<Case> cases = {
        {0, R"(<img src=""http://a.cn/1.jpg"">)", R"("http://a.cn/1.jpg)"},
        {0, R"(<img src="https:\/\/a.cn\/1.jpg">)", R"("https:\/\/a.cn\/1.jpg)"},
        {0, "<img src='http://a.cn/1.jpg'>", "'http://a.cn/1.jpg"},
        {0, "<img src=http://a.cn/1.jpg border=0>", "=http://a.cn/1.jpg"},
        {0, R"(<td background=""http://a.cn/b.gif"">)", R"("http://a.cn/b.gif)"},
        {0, R"(<img src=""https://img.alicdn.com/imgextra/1.jpg"">)", ""},
        {0, R"(<img src=""FILE:///home/shop/items描述图片/1.jpg"">)", ""},
        {1, "style=\"\"background:url(http://a.cn/b.jpg) no-repeat\"\"", "(http://a.cn/b.jpg"},
        {1, "url('http://a.cn/b.jpg')", "'http://a.cn/b.jpg"},
        // A quoted address runs to its closing quote, parentheses and all; a bare one ends at
        // the first parenthesis.
        {1, "url('http://a.cn/img5.jpg)x.jpg')", "'http://a.cn/img5.jpg)x.jpg"},
        {1, "url( 'http://a.cn/a(1).jpg' )", "'http://a.cn/a(1).jpg"},
        {1, R"x(style=""background:url(""http://a.cn/a(1).jpg"")"")x", R"("http://a.cn/a(1).jpg)"},
        {1, R"x(<style>div{background:url("http://a.cn/(2).jpg")}</style>)x",
         R"("http://a.cn/(2).jpg)"},
        {1, "url(http://a.cn/b.jpg)x.jpg)", "(http://a.cn/b.jpg"},
        {1, "url(http://a.cn/a(1).jpg)", "(http://a.cn/a"},
        {1, R"x(url(""https://img.alicdn.com/a(1).jpg""))x", ""},
        {2, "<IMG>http://a.cn/c.jpg</IMG>", ">http://a.cn/c.jpg"},
        {3, "\"a1b2:1:0:|https://img.alicdn.com/bao/1.jpg;c3:1:1:|;\"",
         "a1b2:1:0:|https://img.alicdn.com/bao/1.jpg"},
        // Names that programs writing packages for the Assistant use, and sale-attribute pictures.
        {3, "\"1128533_dkfs:1:0:|;1128533_dkfs:1:1:|;\"", "1128533_dkfs:1:0:|"},
        {3, ",1128533_dkfs:2:0:1627207:28320|;", "1128533_dkfs:2:0:1627207:28320|"},
        {3, "\tpic-2_A:1:3:|https://img.alicdn.com/bao/2.jpg;",
         "pic-2_A:1:3:|https://img.alicdn.com/bao/2.jpg"},
        {3, "\"mysize_tp:-1;sku_tp:0;\"", ""},
        {3, "\"x.jpg:1:0:|;\"", ""},
        {3, "\"FILE:///home/shop/a_b:1:0:|;\"", ""},
        {4, R"(<img src=""https://img.alicdn.com/imgextra/1.jpg"">)",
         R"("https://img.alicdn.com/imgextra/1.jpg)"},
        {4, R"(<img src=""http://a.cn/1.jpg"">)", ""},
        {4, "<wapDesc><txt>x</txt><img>https://img.alicdn.com/imgextra/2.jpg</img></wapDesc>",
         ">https://img.alicdn.com/imgextra/2.jpg"},
        {4, R"(<img src=""https://img.alicdn.com/1.jpg""><img>https://img.alicdn.com/2.jpg</img>)",
         R"("https://img.alicdn.com/1.jpg)"},
        {4, "<img>http://a.cn/2.jpg</img>", ""},
        {4, "<img>/home/shop/items描述图片/2.jpg</img>", ""},
        {4, "<img>FILE:///home/shop/items描述图片/2.jpg</img>", ""},
    };
    for (const auto& c : cases) {
        // Case is ignored, so that tags such as <IMG> are found too.
        const boost::regex rule(patterns[c.rule], boost::regex::perl | boost::regex::icase);
        boost::smatch match;
        const bool found = boost::regex_search(c.text, match, rule);
        // No match and an empty first sub-match look alike here, so an empty row proves only that
        // no address was taken.
        EXPECT_EQ(found ? match[1].str() : std::string(), c.row) << c.text;
    }
}

}  // namespace
}  // namespace picmove::rules
