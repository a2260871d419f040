#include "package/rule_matcher.h"

#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <exception>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/files/file_bytes.h"
#include "base/text/gbk_search.h"
#include "package/package_file.h"
#include "package/package_listing.h"
#include "package/rule_error_words.h"
#include "rules/rule_list.h"
#include "support/old_rule_matching.h"
#include "support/package_generator.h"
#include "support/seller_words.h"
#include "support/test_folder.h"

namespace picmove::package {
namespace {

namespace fs = std::filesystem;
using Candidates = std::vector<std::string>;

// Sub-match 1 of every match as the rules were matched before, with Boost.Regex; nothing when
// the rule does not compile or its matching gives up.
std::optional<Candidates> boost_candidates(const std::string& pattern, std::string_view text) {
    // Boost throws both for a pattern it can't compile and for matching that grows too complex, so
    // one handler covers the two.
    try {
        const boost::regex rule(pattern, boost::regex::perl | boost::regex::icase);
        Candidates found;
        const boost::cregex_iterator end;
        for (boost::cregex_iterator match(text.data(), text.data() + text.size(), rule);
             match != end; ++match) {
            // A group that took no part gives an empty string here, so such a match still adds a
            // candidate: "(x)?y" on "y xy" gives "" and "x".
            found.push_back((*match)[1].str());
        }
        return found;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Candidates> candidates(const std::string& pattern, std::string_view text) {
    const Result<RuleMatcher> rule = RuleMatcher::compile(pattern);
    if (!rule) {
        return std::nullopt;
    }
    Candidates found;
    const Result<void> matched = rule->for_each_candidate(text, [&](std::string_view candidate) {
        // The candidate is copied out of the view, and returning true asks for the next one.
        found.emplace_back(candidate);
        return true;
    });
    // Candidates found before the matching failed are dropped, as on the Boost side, so a
    // half-finished search never equals a whole one.
    if (!matched) {
        return std::nullopt;
    }
    return found;
}

// Where the rules' meaning could part from Boost's: letter case, line ends, empty matches,
// lookaround, branch reset and GBK bytes.
TEST(RuleMatcher, MatchesAsBoostRegexDid) {
    struct Case {
        const char* name;
        std::string pattern;
        std::string text;
    };
    // 0xDF and 0xB9 are each followed by a backslash byte, as the second byte of a GBK character
    // can be. One case adds 0xFF, which differs from 0xDF by the same 0x20 as "a" from "A", so
    // folding beyond ASCII would show up as an extra match.
    const std::string gbk_text = "\xDF\\\xB9\\src='http://A.cn/\xDF\\.JPG'\xB9\x5C";
    const Case cases[] = {
        {"letter case of ASCII letters only", R"((SRC='[^']+))", gbk_text},
        {"bytes past ASCII match themselves only", "(\xDF\\\\)", gbk_text + "\xFF\\"},
        {"dot takes line ends", R"((a.b))", "a\nb a\rb a\r\nb axb"},
        {"^ and $ at CR, LF and CR LF", R"((^\w+$))", "one\rtwo\nthree\r\nfour\r\n\r\nfive"},
        {"^ after a line end that closes the text", R"((^))", "x\r\n"},
        {"\\s at the line feed of a CR LF", R"(\s(x))", "a\r\nx\r\n\r\nx"},
        {"a negated class at the line feed of a CR LF", R"([^a](x))", "a\r\nx"},
        {"\\A, \\z and \\Z", R"((\A\w+|\w+\z|\w+\Z))", "first\nmid\nlast\n"},
        {"empty matches step on", R"((x*))", "axxbx\r\nx"},
        {"empty matches with lookahead", R"(((?=\d)))", "a1b22"},
        {"branch reset numbers both branches 1", R"((?|src=(\S+)|<img>([^<]+)</img>))",
         "<img>http://a/1</img> src=http://a/2"},
        {"a group that took no part", R"((x)?y)", "y xy"},
        {"lookbehind and word boundary", R"((?<=src=)(\bhttp\S+))", "src=http://a xsrc=http://b"},
        {"back reference ignoring case", R"((["'])(.*?)\1)", "'a\" 'b' \"C\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = boost_candidates(c.pattern, c.text);
        // Without this check a pattern that both sides refuse would compare as nothing against
        // nothing and pass.
        ASSERT_TRUE(expected);
        EXPECT_EQ(candidates(c.pattern, c.text), expected);
    }
}

// The anchors around line ends, on random texts of line ends, letters and a GBK byte, against
// the plain statement of what they meant when the rules were written.
TEST(RuleMatcher, LineEndsAsTheRulesWereWrittenFor) {
    // The text that showed PCRE2's own line ends: "$" before the LF of a CR LF, "^" after its CR.
    EXPECT_EQ(candidates(R"((.)$)", "ab\r\ncd\r\n"), (Candidates{"b", "d", "\n"}));
    EXPECT_EQ(candidates(R"(^(.))", "ab\r\ncd\r\n"), (Candidates{"a", "c"}));
    EXPECT_EQ(candidates(R"((\w*\Z))", "ab\r\n\n"), (Candidates{"ab", "", "", "", ""}));

    const std::string patterns[] = {R"(($))",     R"((.)$)",    R"(^(.))",     R"((\w*\Z))",
                                    R"((^))",     R"((^\w+$))", R"((.\Z))",    R"((\s*$))",
                                    R"((^.*$))",  R"(\r(^.))",  R"((.?)^)",    R"(($\s*^))",
                                    R"((\Z\n?))", R"((a*)$b)",  R"(\A(.*)\z)", R"((\s\Z))"};
    const char alphabet[] = {'a', 'B', '_', ' ', '\r', '\n', '\f', '\xB9'};
    std::mt19937 random(28);
    std::uniform_int_distribution<std::size_t> length(0, 9);
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    for (int round = 0; round < 3000; ++round) {
        std::string text(length(random), ' ');
        for (char& c : text) {
            c = alphabet[pick(random)];
        }
        for (const std::string& pattern : patterns) {
            const auto expected = testing::old_rule_candidates(pattern, text);
            ASSERT_TRUE(expected) << pattern;
            ASSERT_EQ(candidates(pattern, text), expected)
                << pattern << " on " << ::testing::PrintToString(text);
        }
    }
}

// A rule whose old meaning cannot be given is refused, saying why; the same characters where
// they mean no such construct are matched.
TEST(RuleMatcher, RefusesWhatCannotKeepItsMeaning) {
    struct Case {
        std::string rule;
        std::string reason;
    };
    const Case refused[] = {
        {R"(src=(\p{L}+))", "字符属性 \\p{L} 在 GBK 字节上无法保持原意（在规则的第 6 个字节）"},
        {R"(([^\PL]))", "字符属性 \\PL 在 GBK 字节上无法保持原意（在规则的第 4 个字节）"},
        {R"((\X))", "字符簇 \\X 在 GBK 字节上无法保持原意（在规则的第 2 个字节）"},
        {R"((?-m)(^a))", "行内选项 (?-m) 会改变规则原来的读法（在规则的第 1 个字节）"},
        {R"((?x: a )(b))", "行内选项 (?x: 会改变规则原来的读法（在规则的第 1 个字节）"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.rule);
        const Result<RuleMatcher> rule = RuleMatcher::compile(c.rule);
        ASSERT_FALSE(rule);
        EXPECT_EQ(rule.reason(), c.reason);
    }

    const std::string text = "p{L}x \\p{L} ^$ \\X A";
    for (const std::string pattern :
         {R"((\\p\{L\}))", R"(([\\p]\{L))", R"((\Q\p{L}\E))", R"((\^\$))", R"(([$^]+))",
          R"((?i:(a))\b)", R"((?#\p{L} ^)(\\X))", R"((?m)(^p))"}) {
        SCOPED_TRACE(pattern);
        const auto expected = boost_candidates(pattern, text);
        ASSERT_TRUE(expected);
        EXPECT_FALSE(expected->empty());
        EXPECT_EQ(candidates(pattern, text), expected);
    }

    // The place of a fault is the rule's, though its anchors were written out.
    const Result<RuleMatcher> unclosed = RuleMatcher::compile("^$(unclosed");
    ASSERT_FALSE(unclosed);
    EXPECT_EQ(unclosed.reason(), "缺少 )（在规则的第 12 个字节）");
}

// A rule that cannot be used says why in Chinese, and where in the rule when that is known.
TEST(RuleMatcher, RulesThatCannotBeUsed) {
    const std::pair<const char*, const char*> cases[] = {
        {"(unclosed", "缺少 )（在规则的第 10 个字节）"},
        {"closed)", "多了一个 )（在规则的第 7 个字节）"},
        {"[a-", "缺少 ]（在规则的第 4 个字节）"},
        {"*x", "重复符号前面没有可重复的内容（在规则的第 1 个字节）"},
        {"x{3,2}", "{} 中的次数前大后小（在规则的第 6 个字节）"},
        {"(?<=a+)b", "向后查找的长度不固定（在规则的第 1 个字节）"},
        {"a\\", "规则以 \\ 结尾（在规则的第 3 个字节）"},
    };
    for (const auto& [pattern, reason] : cases) {
        const Result<RuleMatcher> rule = RuleMatcher::compile(pattern);
        ASSERT_FALSE(rule) << pattern;
        EXPECT_EQ(rule.reason(), reason) << pattern;
    }
    // Every code PCRE2 can give, from the writing of a rule and from matching.
    for (int code = -70; code < 200; ++code) {
        EXPECT_EQ(test::english_word(rule_error_words(code)), "") << rule_error_words(code);
    }

    // Backtracking that never ends is given up, as Boost gave it up.
    const std::string text = std::string(40, 'x');
    EXPECT_FALSE(candidates("(x+x+)+[yz]", text));
    EXPECT_FALSE(boost_candidates("(x+x+)+[yz]", text));
    const Result<RuleMatcher> endless = RuleMatcher::compile("(x+x+)+[yz]");
    ASSERT_TRUE(endless);
    const Result<void> given_up = endless->for_each_candidate(text, [](auto) { return true; });
    ASSERT_FALSE(given_up);
    EXPECT_EQ(given_up.reason(), "匹配时回溯太多，超出了上限");
}

TEST(RuleMatcher, StopsWhenTold) {
    const Result<RuleMatcher> rule = RuleMatcher::compile("(a)");
    ASSERT_TRUE(rule);
    int handed = 0;
    // The callback returns true for the first match and false for the second, so two of the four
    // are handed over. Ending this way counts as success, not as a matching error.
    EXPECT_TRUE(rule->for_each_candidate("aaaa", [&](std::string_view) { return ++handed < 2; }));
    EXPECT_EQ(handed, 2);
}

// Replacing finds what matching finds, and writes what Boost.Regex wrote with the same replacement
// in its own format syntax: empty matches and line ends where it put them, sub-matches, their
// conditionals and escapes, a text that grows past its own length, bytes with no letter case.
TEST(RuleMatcher, ReplacesAsBoostRegexDid) {
    struct Case {
        std::string pattern, text, format, boost_format;
    };
    const std::vector<Case> cases = {
        {"x*", "axxb", "-", "-"},
        {"^a", "a\r\na\ra\n\na\f", "-", "-"},
        {"a$", "a\r\na\ra\n", "-", "-"},
        {"(b)|c", "abcd", "${1:+[$1]:<$0>}", "(?1[$1]:<$&>)"},
        {"<(B)>", "<b>\r\n<B>", "\\$1$$\\\\\\n", "\\$1\\$\\\\\\n"},
        {"a", "aaa", "xyz", "xyz"},
        {"a", "", "b", "b"},
        {"\xC4", "\xE4\xC4", "-", "-"},
        {"\\\\", "\xDF\x5C\\", "/", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " " + c.format);
        const Result<RuleMatcher> rule = RuleMatcher::compile(c.pattern);
        ASSERT_TRUE(rule);
        std::string replaced = c.text;
        const Result<void> done = rule->replace_all(replaced, c.format);
        ASSERT_TRUE(done) << done.reason();
        const boost::regex old(c.pattern, boost::regex::perl | boost::regex::icase);
        EXPECT_EQ(replaced, boost::regex_replace(c.text, old, c.boost_format, boost::format_all));
    }

    // Giving up after a first match was replaced leaves the text whole.
    const Result<RuleMatcher> endless = RuleMatcher::compile("(x+x+)+[yz]|v");
    ASSERT_TRUE(endless);
    const std::string text = "v" + std::string(40, 'x');
    std::string replaced = text;
    const Result<void> given_up = endless->replace_all(replaced, "-");
    ASSERT_FALSE(given_up);
    EXPECT_EQ(given_up.reason(), "匹配时回溯太多，超出了上限");
    EXPECT_EQ(replaced, text);
}

// Every default rule finds in every kind of package the tests make exactly what it found with
// Boost.Regex, in the package text that listing matches.
TEST(RuleMatcher, DefaultRulesOnGeneratedPackagesMatchAsBoostRegexDid) {
    using testing::PackageEncoding;
    using testing::PackageShape;
    struct Kind {
        const char* name;
        testing::PackageSpec spec;
    };
    const Kind kinds[] = {
        {"Assistant export", {.items = 400, .seed = 7}},
        {"UTF-16", {.items = 200, .encoding = PackageEncoding::utf16le_tsv, .seed = 3}},
        {"written for import",
         {.items = 300, .seed = 9, .shape = PackageShape::written_for_import}},
    };
    const test::TestFolder folder;
    const std::vector<std::string> rules = rules::default_rule_patterns();
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const auto generated = testing::generate_package(folder.path(), "shop", kind.spec);
        Result<std::string> bytes = base::read_file_bytes(generated.package);
        ASSERT_TRUE(bytes);
        const std::string text = prepare_package_text(package_text_from_bytes(std::move(*bytes)),
                                                      {}, [](std::string_view) {});
        // 5.36 descriptions may escape their slashes, which the rules take for slashes.
        const std::string escaped = base::replace_all(text, "/", "\\/");
        for (std::size_t i = 0; i < rules.size(); ++i) {
            SCOPED_TRACE("rule " + std::to_string(i + 1));
            for (const std::string* searched : {&text, &escaped}) {
                const auto expected = boost_candidates(rules[i], *searched);
                ASSERT_TRUE(expected);
                EXPECT_FALSE(expected->empty());
                EXPECT_EQ(candidates(rules[i], *searched), expected);
            }
        }
    }
}

}  // namespace
}  // namespace picmove::package
