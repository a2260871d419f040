#include "engine/rewrite/cleanup_passes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/files/file_bytes.h"
#include "base/text/gbk_search.h"
#include "package/package_file.h"
#include "support/cleanup_reference.h"
#include "support/package_generator.h"
#include "support/test_folder.h"

namespace picmove::engine {
namespace {

struct Cleaned {
    std::string text;
    std::vector<std::string> lines;
};

Cleaned with_pcre2(std::string text, const CleanupSwitches& switches) {
    Cleaned cleaned;
    run_cleanup_passes(text, switches,
                       [&](std::string_view line) { cleaned.lines.emplace_back(line); });
    cleaned.text = std::move(text);
    return cleaned;
}

Cleaned with_boost(std::string text, const CleanupSwitches& switches) {
    Cleaned cleaned;
    testing::reference_cleanup_passes(
        text, switches, [&](std::string_view line) { cleaned.lines.emplace_back(line); });
    cleaned.text = std::move(text);
    return cleaned;
}

// Link targets holding what either engine's replacement syntax reads: sub-matches, whole-match
// forms, conditionals, escapes and case changes, a closing backslash, and 運's GBK bytes, whose
// second is "\".
const std::vector<std::string> kLinkTargets = {
    "",
    "https://shop.example/item.htm?id=1&x=2",
    "$1$&$0${1}$$$",
    "\\n\\\\\\x41\\U$1\\E\\",
    "(?1a:b)${1:+x:y}}{:?)(",
    "\xDF\x5C\x84\xD3",
};

// Every choice the passes take, with each link target for the replacement.
std::vector<CleanupSwitches> every_choice() {
    std::vector<CleanupSwitches> choices;
    for (const config::LinkHandling links :
         {config::LinkHandling::none, config::LinkHandling::keep, config::LinkHandling::remove,
          config::LinkHandling::replace}) {
        for (const bool main_image : {false, true}) {
            for (const bool alt : {false, true}) {
                CleanupSwitches switches;
                switches.hyperlinks = links;
                switches.clear_main_image_links = main_image;
                switches.clear_alt_texts = alt;
                for (const std::string& target : kLinkTargets) {
                    switches.link_target = target;
                    choices.push_back(switches);
                    if (links != config::LinkHandling::replace) {
                        break;
                    }
                }
            }
        }
    }
    return choices;
}

// The same text and log lines from both, where Boost did not give up (which the texts here never
// make it do).
void expect_as_boost(const std::string& text, const CleanupSwitches& switches) {
    const Cleaned expected = with_boost(text, switches);
    for (const std::string& line : expected.lines) {
        ASSERT_FALSE(base::contains(line, "未能完成")) << line;
    }
    const Cleaned cleaned = with_pcre2(text, switches);
    EXPECT_TRUE(cleaned.text == expected.text) << "from: " << text.substr(0, 300);
    EXPECT_EQ(cleaned.lines, expected.lines);
}

// Where the patterns could read a text otherwise: letter case, line ends inside a tag, tags that
// begin with "a", unclosed and nested forms, quotes doubled and not, GBK bytes whose second is
// "|" (東) or "\" (運), and what deleting an address leaves behind.
TEST(CleanupPasses, CleanAsBoostRegexDid) {
    const std::vector<std::string> texts = {
        "<a href=\"\"http://127.0.0.1:9/x\"\" target=_blank><img src=\"\"y\"\"></a>",
        "<A HREF=\"\"X\"\">t</A><a\r\nhref=\"\"y\r\nz\"\"\n>u</a\n><a\rhref=\"\"\"\">",
        "<area shape=rect href=\"\"m\"\"><abbr title=x>v</abbr><a<a>></a></a>",
        "<a href=\"\"never closed<a href=\"\"\"\"\"\"\"\"> href=\"\"x",
        "pic:1:0:|http://127.0.0.1:9/p.jpg;pic:1:1:|HTTP://q;pic:2:0:1627207:28320|;\"",
        "\x96\x7Chttp://127.0.0.1:9/a.jpg;|http no end|http\r\n;",
        "<img alt=\"\"好 看\"\" src=\"\"\"\"><img ALT=x y><img Alt=\"\"z\"\"\"\">alt=\"\"open",
        "<img alt=\r\n\"\"\xDF\x5C\"\" src=\"\"\"\"\"\">alt=no-space-to-the-end",
        "<img></img><IMG></IMG><img><img></img></img>src=\"\"\"\"\"\"\"\"",
        "\xDF\x5C\x84\xD3 href=\"\"\xDF\x5C\"\"$1\\(?1a:b)\f<a\fhref=\"\"\f\"\">",
        "",
    };
    for (const std::string& text : texts) {
        for (const CleanupSwitches& switches : every_choice()) {
            SCOPED_TRACE(text);
            expect_as_boost(text, switches);
        }
    }
}

// What the clean-up passes touch, to be strewn into package texts.
const std::vector<std::string> kPieces = {
    "<a href=\"\"https://item.taobao.com/item.htm?id=5\"\" target=_blank>",
    "<A HREF=\"\"X\"\">",
    "<a\r\nhref=\"\"y\"\"\n>",
    "</a>",
    "</A>",
    "<area shape=rect>",
    "<abbr>",
    "<a",
    ">",
    "href=\"\"",
    "\"\"",
    "\"",
    "|http://127.0.0.1:9/p.jpg;",
    "|HTTP://x;",
    "|http",
    ";",
    "pic:1:0:|",
    "alt=\"\"好看\"\"",
    "ALT=\"\"x",
    "alt=",
    "alt=x ",
    " ",
    "src=\"\"\"\"",
    "src=\"\"",
    "<img></img>",
    "<img>",
    "</img>",
    "\r\n",
    "\r",
    "\n",
    "\f",
    "\xDF\x5C",  // 運
    "\x96\x7C",  // 東
    "\x81",
    "$1",
    "\\",
    "(?1a:b)",
};

// A package as listing reads it, and as a run leaves it: some addresses rewritten to their local
// files or uploaded pictures, some deleted (leaving empty src attributes and img elements).
std::vector<std::string> packages_before_and_after(const std::filesystem::path& folder,
                                                   std::mt19937& random) {
    using testing::PackageEncoding;
    using testing::PackageShape;
    std::vector<std::string> texts;
    const PackageShape shapes[] = {PackageShape::assistant_export, PackageShape::written_for_import,
                                   PackageShape::dense_pictures};
    const PackageEncoding encodings[] = {PackageEncoding::gbk_csv, PackageEncoding::utf16le_tsv,
                                         PackageEncoding::tmall536_tsv};
    for (int i = 0; i < 12; ++i) {
        const testing::PackageSpec spec{.items = 10 + i * 3,
                                        .encoding = encodings[i % 3],
                                        .seed = static_cast<std::uint32_t>(random()),
                                        .filler_bytes = 300,
                                        .shape = shapes[i / 3 % 3]};
        const auto generated = testing::generate_package(folder, "shop" + std::to_string(i), spec);
        Result<std::string> bytes = base::read_file_bytes(generated.package);
        EXPECT_TRUE(bytes) << bytes.reason();
        if (!bytes) {
            continue;
        }
        std::string after = package::package_text_from_bytes(std::move(*bytes));
        texts.push_back(after);
        for (const testing::PlantedAddress& planted : generated.planted) {
            if (planted.listed == testing::Listed::never || planted.row.size() < 2) {
                continue;
            }
            const std::string address = planted.row.substr(1);
            switch (random() % 4) {
                case 0:
                    after = base::replace_all(after, planted.row,
                                              planted.row.substr(0, 1) + "FILE:///m/1.jpg");
                    break;
                case 1:
                    after = base::replace_all(
                        after, planted.row,
                        planted.row.substr(0, 1) + "https://img.alicdn.com/imgextra/i1/2/x.jpg");
                    break;
                case 2:
                    after = base::replace_all(after, address, "");
                    break;
                default:
                    break;
            }
        }
        texts.push_back(std::move(after));
    }
    return texts;
}

// Whole generated packages, before and after a run, under every choice; then thousands of pieces
// of them with what the passes touch strewn in.
TEST(CleanupPasses, GeneratedPackagesCleanAsBoostRegexDid) {
    const test::TestFolder folder;
    std::mt19937 random(20240611);
    const std::vector<std::string> packages = packages_before_and_after(folder.path(), random);
    const std::vector<CleanupSwitches> choices = every_choice();
    for (std::size_t p = 0; p < packages.size(); ++p) {
        SCOPED_TRACE("package " + std::to_string(p));
        for (const CleanupSwitches& switches : choices) {
            expect_as_boost(packages[p], switches);
        }
    }
    for (int round = 0; round < 4000; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string& package = packages[random() % packages.size()];
        const std::size_t start = random() % package.size();
        std::string text = package.substr(start, random() % 6000);
        for (int strewn = static_cast<int>(random() % 40); strewn > 0; --strewn) {
            text.insert(random() % (text.size() + 1), kPieces[random() % kPieces.size()]);
        }
        expect_as_boost(text, choices[random() % choices.size()]);
    }
}

}  // namespace
}  // namespace picmove::engine
