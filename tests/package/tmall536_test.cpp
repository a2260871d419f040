/*
 * Checks that decoding the long Base64 cells of a tab-separated package text into marked GBK
 * descriptions, and encoding them back, gives exactly the expected text. Small packages written
 * out by hand fix the text, the counts and the progress lines. Generated and larger ones are
 * compared with the reference functions, which stand for the plain iteration. In a round trip both
 * passes work in place on one string, so encoding depends on the markers that decoding left there.
 * The step_by_step flag of each pass tells which of two ways it took, and the tests pin it so that
 * both ways stay exercised.
 */
#include "package/tmall536.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/text/base64.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "support/tmall536_reference.h"

namespace picmove::package {
namespace {

const std::string kMarker(kTmall536Marker);

// The sink holds a reference to lines, so the vector must outlive it. Each line is copied into a
// string of its own, because the view it arrives in need not last beyond the call.
base::LogSink collect(std::vector<std::string>& lines) {
    return [&lines](std::string_view line) { lines.emplace_back(line); };
}

std::string html_description(int n) {
    std::string html = "<p style=\"margin:0\">商品描述 " + std::to_string(n) + "</p>";
    // At 400 bytes or more the Base64 has at least 536 characters (134 groups of 4), well past the
    // lengths around 300 that other cases probe.
    while (html.size() < 400) {
        html += "<img src=\"https://img.example.com/i" + std::to_string(n) + "/pic.jpg\">";
    }
    return html;
}

TEST(Tmall536, ThreeCellsTwoAlikeComeBackIdentical) {
    const std::string a = base::base64_encode(html_description(1));
    const std::string b = base::base64_encode(html_description(2));
    const std::string package = "\"id\"\t\"desc\"\t\"price\"\r\n1\t" + a + "\t\"9.5\"\r\n2\t" + b +
                                "\t\"3.0\"\r\n3\t" + a + "\t\"7\"\r\n";
    std::string text = package;
    std::vector<std::string> lines;
    const Tmall536Pass decoded = decode_tmall536_cells(text, collect(lines));
    EXPECT_EQ(decoded.distinct_cells, 2);
    EXPECT_FALSE(decoded.step_by_step);
    // Only the cell itself is replaced: the tabs on both sides stay outside the markers. The third
    // row repeats the first description, which is why three decoded cells count as two distinct
    // ones.
    EXPECT_EQ(text, "\"id\"\t\"desc\"\t\"price\"\r\n1\t" + kMarker +
                        base::utf8_to_gbk(html_description(1)) + kMarker + "\t\"9.5\"\r\n2\t" +
                        kMarker + base::utf8_to_gbk(html_description(2)) + kMarker +
                        "\t\"3.0\"\r\n3\t" + kMarker + base::utf8_to_gbk(html_description(1)) +
                        kMarker + "\t\"7\"\r\n");

    const Tmall536Pass encoded =
        encode_tmall536_cells(text, EncodeOccasion::run_stopped, collect(lines));
    EXPECT_EQ(encoded.distinct_cells, 2);
    EXPECT_EQ(text, package);
    // Both passes wrote to the same vector, so this fixes their order as well: two lines from
    // decoding, then two from encoding. The third line's wording belongs to run_stopped.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "  正在进行助理5.36数据包的解密处理（可能需要较长时间）……\r\n",
                         "  解密处理完毕……\r\n",
                         "  图片处理中止，正在进行助理5.36数据包加密处理（可能需要较长时间）……\r\n",
                         "  加密处理完毕……\r\n"}));
}

TEST(Tmall536, RoundTripEdges) {
    struct Case {
        const char* name;
        std::string description;  // UTF-8
        std::string comes_back;   // UTF-8 after decoding and encoding
    };
    const std::string long_text(300, 'x');
    // Each description is padded with 300 plain characters so that its cell is long enough to be
    // decoded at all. Only the case with the stray byte \xFF comes back changed: the byte turns
    // into a question mark, while the characters on both sides of it survive.
    const std::vector<Case> cases = {
        {"outside GBK", "<p>好ǹ\xF0\x9F\x98\x80</p>" + long_text,
         "<p>好ǹ\xF0\x9F\x98\x80</p>" + long_text},
        {"no UTF-8", "<p>好\xFFǹ</p>" + long_text, "<p>好?ǹ</p>" + long_text},
        {"line breaks", "<p>a</p>\r\n<p>b</p>\n" + long_text, "<p>a</p>\r\n<p>b</p>\n" + long_text},
    };
    for (const auto& c : cases) {
        std::string text = "1\t" + base::base64_encode(c.description) + "\t\"2\"";
        decode_tmall536_cells(text, [](std::string_view) {});
        encode_tmall536_cells(text, EncodeOccasion::run_completed, [](std::string_view) {});
        EXPECT_EQ(text, "1\t" + base::base64_encode(c.comes_back) + "\t\"2\"") << c.name;
        // The row has no line break of its own, so one found here would come from Base64 wrapped
        // into lines or from a description left decoded. Either would split the package row.
        EXPECT_EQ(text.find('\n'), std::string::npos) << c.name;
    }
}

// The decoded description holds what GBK lacks as GB18030 does, the package text's form, in two
// bytes (ǹ) or four (😀), and the characters after them stay as they were.
TEST(Tmall536, DecodedCellsHoldWhatGbkLacksAsGb18030) {
    const std::string long_text(300, 'x');
    const std::string package =
        "1\t" + base::base64_encode("<p>ǹ😀" + long_text + "</p>") + "\t\"2\"";
    std::string text = package;
    decode_tmall536_cells(text, [](std::string_view) {});
    EXPECT_EQ(text, "1\t" + kMarker + "<p>\xA8\xBF\x94\x39\xFC\x36" + long_text + "</p>" + kMarker +
                        "\t\"2\"");
    encode_tmall536_cells(text, EncodeOccasion::run_completed, [](std::string_view) {});
    EXPECT_EQ(text, package);
}

// Two items whose cells, or whose descriptions, are alike but for letter case are two different
// descriptions: each comes back as it was.
TEST(Tmall536, ItemsAlikeButForLetterCaseKeepTheirOwnText) {
    struct Case {
        const char* name;
        std::string first;  // UTF-8 descriptions
        std::string second;
    };
    std::string www;
    std::string www_flipped;
    // The two strings differ in one byte of every three, 0x77 against 0x0F, and their Base64
    // differs only in d against D. A lookup of cells that ignores case would give the second item
    // the first one's text.
    for (int i = 0; i < 100; ++i) {
        www += "www";  // Base64 "d3d3"
        www_flipped +=
            "\x0F"
            "ww";  // Base64 "D3d3"
    }
    const std::vector<Case> cases = {
        {"cells", www, www_flipped},
        {"descriptions", "<P>" + std::string(300, 'x') + "</P>",
         "<p>" + std::string(300, 'X') + "</p>"},
    };
    for (const auto& c : cases) {
        const std::string first = base::base64_encode(c.first);
        const std::string second = base::base64_encode(c.second);
        const std::string package =
            "1\t" + first + "\t\"a\"\r\n2\t" + second + "\t\"b\"\r\n3\t" + first + "\t\"c\"";
        std::string text = package;
        EXPECT_EQ(decode_tmall536_cells(text, [](std::string_view) {}).distinct_cells, 2) << c.name;
        EXPECT_EQ(text, "1\t" + kMarker + c.first + kMarker + "\t\"a\"\r\n2\t" + kMarker +
                            c.second + kMarker + "\t\"b\"\r\n3\t" + kMarker + c.first + kMarker +
                            "\t\"c\"")
            << c.name;
        // The text is already spelled out above; this shows that the reference agrees with it,
        // which the generated tests rely on.
        EXPECT_EQ(text, testing::reference_tmall536_decode(package)) << c.name;
        EXPECT_EQ(
            encode_tmall536_cells(text, EncodeOccasion::run_completed, [](std::string_view) {})
                .distinct_cells,
            2)
            << c.name;
        EXPECT_EQ(text, package) << c.name;
    }
}

TEST(Tmall536, CellsThatAreNotDecoded) {
    // Base64 turns 3 bytes into 4 characters, so 225 bytes give 300 and 228 give 304, both without
    // = padding.
    const std::string b64_300 = base::base64_encode(std::string(225, 'q'));  // 300 characters
    const std::string b64_304 = base::base64_encode(std::string(228, 'q'));
    struct Case {
        const char* name;
        std::string text;
    };
    // The first text has 1 + 300 = 301 characters between its tabs and the second 304 + 1 = 305.
    // Every text here must come through decoding byte for byte.
    const std::vector<Case> cases = {
        {"300 bytes after the first", "a\tX" + b64_300.substr(0, 300) + "\tb"},
        {"not a multiple of 4", "a\t" + b64_304 + "A\tb"},
        {"plain text without stop characters", "a\t" + std::string(400, 'w') + " x\tb"},
        {"two cells run together", "a\t" + b64_304 + "\t" + b64_304 + "\tb:"},
        {"no closing tab", "a\t" + b64_304},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        decode_tmall536_cells(text, [](std::string_view) {});
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(text, testing::reference_tmall536_decode(c.text)) << c.name;
    }
}

// Tricky packages built from pieces that trouble a one-pass reading: cells equal but for letter
// case, cells inside longer Base64 stretches, descriptions without stop characters or with tabs,
// descriptions holding other cells, markers typed by the seller, and GBK text around them.
class TrickyPackage {
  public:
    // The same seed gives the same package within one build. The standard fixes the numbers of
    // mt19937 but not how uniform_int_distribution uses them, so a failing seed may give another
    // package with another standard library.
    explicit TrickyPackage(unsigned seed) : random_(seed) {
        for (int i = 0; i < 6; ++i) {
            descriptions_.push_back(description());
        }
    }

    std::string package() {
        std::string text;
        const int pieces = pick(4, 14);
        for (int i = 0; i < pieces; ++i) {
            text += piece();
        }
        return text;
    }

  private:
    // Both ends are included, so pick(0, 6) has seven outcomes; a new case in a switch needs its
    // range widened too.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string description() {
        switch (pick(0, 6)) {
            case 0:
                return html_description(pick(0, 3));
            // While the constructor fills the list, back() is the description made just before.
            // The prefix has exactly 3 bytes and so fills one Base64 group of its own, which
            // leaves the earlier Base64 unchanged as the tail of the new one.
            case 6:
                // Its Base64 ends with the Base64 of the one before.
                return descriptions_.empty() ? "" : "abc" + descriptions_.back();
            case 1:
                // The lower bounds keep the cells long: 226 bytes already encode to 304
                // characters.
                return std::string(static_cast<std::size_t>(pick(226, 300)), 'w');  // no stops
            case 2:
                return "ab\tcd" + std::string(static_cast<std::size_t>(pick(226, 400)), 'z') +
                       "\t<p>";
            case 3:
                return "\t" + base::base64_encode(std::string(240, 'n')) + "\t:";  // nested
            case 4:
                return "<b>好</b>" + std::string(static_cast<std::size_t>(pick(230, 260)), '-');
            default:
                return std::string(static_cast<std::size_t>(pick(225, 240)), 'm') + "#1#a#b#3#";
        }
    }

    std::string cell() {
        // The index range relies on the six descriptions made by the constructor. Drawing from so
        // few makes repeated cells within a package likely.
        const std::string& d = descriptions_[static_cast<std::size_t>(pick(0, 5))];
        std::string c = base::base64_encode(d);
        if (pick(0, 4) == 0) {
            for (char& ch : c) {
                if (pick(0, 3) == 0 && std::isalpha(static_cast<unsigned char>(ch))) {
                    // Flipping bit 0x20 swaps upper and lower case, so the cell keeps its length
                    // and its alphabet but decodes to other bytes: d3d3 becoming D3d3 turns the
                    // first w into 0x0F. About one cell in five is treated so, and in it about a
                    // quarter of the letters.
                    ch = static_cast<char>(ch ^ 0x20);
                }
            }
        }
        return c;
    }

    // Pieces are joined without separators, so one that lacks a tab takes its boundary from its
    // neighbour. An unclosed cell followed by a piece that starts with a tab becomes a complete
    // cell, and two bare ones run into a longer Base64 stretch.
    std::string piece() {
        switch (pick(0, 11)) {
            case 0:
            case 1:
            case 2:
                return "\t" + cell() + "\t";
            case 3:
                return "\t" + cell();
            case 4:
                return cell();
            case 5:
                return "\"x\":1,";
            case 6:
                return "\r\n好\t";
            case 7:
                // Four more characters keep the length a multiple of 4, so the stretch is still
                // valid Base64 and carries the cell's text as its tail.
                return "AAAA" + cell();
            case 8:
                return "\t" + cell().substr(0, 8) + "\t";
            case 9:
                return "#1#A#b#3#";
            case 10:
                return " \t" + std::string(static_cast<std::size_t>(pick(0, 320)), 'k') + "\t";
            default:
                return "_";
        }
    }

    std::mt19937 random_;
    std::vector<std::string> descriptions_;
};

TEST(Tmall536, GivesTheTextOfThePlainIteration) {
    int plain_decodes = 0;
    int plain_encodes = 0;
    int cells = 0;
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        TrickyPackage maker(seed);
        const std::string package = maker.package();
        std::string text = package;
        const Tmall536Pass decoded = decode_tmall536_cells(text, [](std::string_view) {});
        const std::string expected = testing::reference_tmall536_decode(package);
        // Stops at the first seed that differs, since encoding starts from this text and would
        // only repeat the difference.
        ASSERT_EQ(text, expected) << "seed " << seed;
        const Tmall536Pass encoded =
            encode_tmall536_cells(text, EncodeOccasion::run_completed, [](std::string_view) {});
        ASSERT_EQ(text, testing::reference_tmall536_encode(expected)) << "seed " << seed;
        plain_decodes += decoded.step_by_step ? 1 : 0;
        plain_encodes += encoded.step_by_step ? 1 : 0;
        cells += decoded.distinct_cells;
    }
    // Both ways are taken: most packages in the one scan, the rest the plain way.
    EXPECT_GT(cells, 300);
    EXPECT_GT(plain_decodes, 20);
    EXPECT_LT(plain_decodes, 750);
    EXPECT_GT(plain_encodes, 20);
    EXPECT_LT(plain_encodes, 750);
}

// Whole packages of the shapes that one scan cannot decide, each item's description chosen by
// describe(item): every pass gives the plain iteration's text, cell by cell where the shape needs.
TEST(Tmall536, PackageShapesGiveThePlainIterationsText) {
    const auto utf8 = [](const std::string& d) { return base::base64_encode(d); };
    struct Case {
        const char* name;
        std::function<std::string(int)> row;  // the package row of item i
        bool decoded_step_by_step;
        bool encoded_step_by_step;
    };
    const auto row = [](int i, const std::string& cells) {
        return "\"" + std::to_string(i) + "\"\t" + cells + "\t\"9.00\"\r\n";
    };
    // The two flags are part of the expectation: a shape may give the right text and still fail by
    // taking the other way.
    const std::vector<Case> cases = {
        {"copies of other items' descriptions",
         [&](int i) { return row(i, utf8(html_description(i % 7))); }, false, false},
        {"a shorter description's cell begins a longer one's",
         [&](int i) {
             std::string d = html_description(i / 2);
             // Padding to a multiple of 3 bytes leaves the Base64 without =, so it is an exact
             // prefix of the longer description's. A size of 400 gets (3 - 1) % 3 = 2 spaces, a
             // size of 402 gets none.
             d.append((3 - d.size() % 3) % 3, ' ');
             return row(i, utf8(i % 2 == 0 ? d : d + "<p>more</p>"));
         },
         true, false},
        {"a description holds a cell of its own",
         [&](int i) {
             // Decoding the outer cell brings to light a Base64 text between tabs that the package
             // did not show before.
             return row(i,
                        utf8(html_description(i) + "\t" + utf8(html_description(i + 1)) + "\t:"));
         },
         true, false},
        {"a cell's text stands in a longer Base64 text outside the cells",
         [&](int i) {
             // The second stretch stands at a line start with no tab around it, yet it holds the
             // whole cell text of item i + 3.
             return row(i, utf8(html_description(i))) + "AAAA" + utf8(html_description(i + 3)) +
                    "\r\n";
         },
         true, false},
        {"the text between two descriptions is a description",
         [&](int i) {
             // Once decoded, two neighbouring cells leave this text, with its tabs, between the
             // closing marker of one and the opening marker of the next. That looks just like the
             // marked description of every third item, so encoding cannot tell them apart by the
             // text alone.
             const std::string between = "<p>:" + std::string(300, 'z') + "</p>";
             return i % 3 == 0 ? row(i, utf8("\t" + between + "\t"))
                               : row(i, utf8(html_description(i)) + "\t" + between + "\t" +
                                            utf8(html_description(i + 1)));
         },
         false, true},
        {"a description ending in a marker typed into it",
         [&](int i) { return row(i, utf8(html_description(i) + "#1#A#B#3#")); }, false, true},
    };
    for (const auto& c : cases) {
        std::string package = "\"id\"\t\"desc\"\t\"price\"\r\n";
        for (int i = 0; i < 60; ++i) {
            package += c.row(i);
        }
        std::string text = package;
        const Tmall536Pass decoded = decode_tmall536_cells(text, [](std::string_view) {});
        const std::string expected = testing::reference_tmall536_decode(package);
        EXPECT_EQ(text, expected) << c.name;
        EXPECT_EQ(decoded.step_by_step, c.decoded_step_by_step) << c.name;
        const Tmall536Pass encoded =
            encode_tmall536_cells(text, EncodeOccasion::run_completed, [](std::string_view) {});
        EXPECT_EQ(text, testing::reference_tmall536_encode(expected)) << c.name;
        EXPECT_EQ(encoded.step_by_step, c.encoded_step_by_step) << c.name;
    }
}

// Texts with markers where the seller never had them: encoding gives the plain iteration's text.
TEST(Tmall536, OddMarkersEncodeAsThePlainIterationDoes) {
    const std::string m = kMarker;
    const std::string b = "<p>" + std::string(30, 'b') + "</p>";
    // In the first text two markers share one #. In the second, an empty marked text encodes to
    // nothing, so the halves #1#a and #b#3# around it meet and form a new marker. In the third,
    // \x81 is a GBK lead byte that claims the byte after it, whereas \xba\xc3 is a complete
    // character.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"markers that overlap", m + b + "#1#a#b#3#1#A#B#3#" + b + m + "x" + m + b + m},
        {"empty texts whose neighbours meet into a marker",
         "#1#a" + m + m + "#b#3#" + b + m + m + b + m + "#1#a" + m + m + "#b#3#" + m},
        {"a marker that does not start a character",
         m + b + m + "\x81" + m + b + m + "\xba\xc3" + m + b + m + m},
        {"empty texts between text that pairs again",
         m + m + b + m + m + m + b + m + m + "\x81\x81" + m + m},
        {"the marker less its last # typed against closing ones, a description twice",
         m + b + "#1#a#b#3" + m + "\t" + m + "y#1#A#B#3" + m + "\t" + m + b + "#1#a#b#3" + m},
        {"a marked text that begins inside a marker typed against another",
         m + "q" + m + "x#1#a#b#3" + m + "q" + m},
        {"markers typed against a marker on either side",
         m + b + "#1#a#b#3" + m + "1#a#b#3#" + b + m},
    };
    for (const auto& [name, marked] : cases) {
        std::string text = marked;
        encode_tmall536_cells(text, EncodeOccasion::run_completed, [](std::string_view) {});
        EXPECT_EQ(text, testing::reference_tmall536_encode(marked)) << name;
    }
}

}  // namespace
}  // namespace picmove::package
