/*
 * Checks how the text of a package is edited: cleanup passes strip links and image attributes, and
 * rows, each a marker character followed by an address, are rewritten or deleted where that
 * address ends. The tests go from the bare functions up to PackageText, which holds the text and
 * takes edits from several threads. In the random tests replace_whole_address is the reference: it
 * is applied step by step, and PackageText and the one-pass apply_address_replacements must arrive
 * at the same bytes. The texts are GBK, so a match must not begin or end inside a two-byte
 * character.
 */
#include "engine/rewrite/package_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/text/path_text.h"
#include "engine/rewrite/address_replacements.h"
#include "engine/rewrite/cleanup_passes.h"
#include "engine/rewrite/whole_address.h"
#include "engine/run/upload_step.h"
#include "package/package_listing.h"
#include "rules/rule_list.h"
#include "support/system/platform.h"

namespace picmove::engine {
namespace {

// Edits text in place and returns what the passes logged, in order. Each line is copied because
// the callback is handed only a view.
std::vector<std::string> run_passes(std::string& text, const CleanupSwitches& switches) {
    std::vector<std::string> lines;
    run_cleanup_passes(text, switches, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

// A pass logs its start and end lines only when it ran, so comparing them byte for byte also shows
// which passes were skipped and in what order the others went.
const std::string kLinksStart = "  根据设置，正在进行描述超链接处理……\r\n";
const std::string kLinksEnd = "  描述超链接处理完毕\r\n";
const std::string kMainStart = "  根据设置，正在进行清除主图链接处理……\r\n";
const std::string kMainEnd = "  清除主图链接处理完毕\r\n";
const std::string kAltStart = "  根据设置，正在进行清除图片ALT信息……\r\n";
const std::string kAltEnd = "  行清除图片ALT信息处理完毕\r\n";

// An empty list of lines matters as much as the expected text: it proves that a pass was switched
// off, or that its guard found nothing to work on and kept it from starting.
TEST(CleanupPasses, Table) {
    CleanupSwitches off;
    CleanupSwitches remove;
    remove.hyperlinks = config::LinkHandling::remove;
    CleanupSwitches replace;
    replace.hyperlinks = config::LinkHandling::replace;
    // Holds what a regex replacement could take for a group, an escape, a conditional or the whole
    // match. All of it must come out as typed, since a seller's link may contain such characters.
    replace.link_target = "http://my.shop/$1\\n(?1a:b)&";
    CleanupSwitches replace_empty;
    replace_empty.hyperlinks = config::LinkHandling::replace;
    CleanupSwitches unknown_links;
    // Set to none outright, while off leaves the field at its default. Both must leave anchors
    // alone and log nothing.
    unknown_links.hyperlinks = config::LinkHandling::none;
    CleanupSwitches main_image;
    main_image.clear_main_image_links = true;
    CleanupSwitches alt;
    alt.clear_alt_texts = true;

    struct Case {
        const char* name;
        CleanupSwitches switches;
        std::string text, expected;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"empty img always goes", off, "a<img></img>b<IMG></IMG>", "ab<IMG></IMG>", {}},
        {"links kept", off, "<a href=\"\"x\"\">t</a>", "<a href=\"\"x\"\">t</a>", {}},
        {"links kept when no choice is selected",
         unknown_links,
         "<a href=\"\"x\"\">t</a>",
         "<a href=\"\"x\"\">t</a>",
         {}},
        {"HREF only is not touched",
         remove,
         "<A HREF=\"\"x\"\">t</A>",
         "<A HREF=\"\"x\"\">t</A>",
         {}},
        {"one href takes the HREF anchors along",
         remove,
         "<a href=\"\"x\"\">t</a><A HREF=\"\"y\"\">u</A>\r\n<abbr>v</abbr>",
         "tu\r\nv</abbr>",
         {kLinksStart, kLinksEnd}},
        {"link target replaced literally",
         replace,
         "<a href=\"\"x\"\">t</a> <a\nhref=\"\"\"\">",
         "<a href=\"\"http://my.shop/$1\\n(?1a:b)&\"\">t</a> "
         "<a\nhref=\"\"http://my.shop/$1\\n(?1a:b)&\"\">",
         {kLinksStart, kLinksEnd}},
        {"empty link target",
         replace_empty,
         "<a HREF=\"\"x\ny\"\"> href",
         "<a href=\"\"\"\"> href",
         {kLinksStart, kLinksEnd}},
        {"main-image links",
         main_image,
         "p1:1:0:|http://a/b.jpg;p2:1:1:|HTTP://c/d.jpg;\"",
         "p1:1:0:|;p2:1:1:|;\"",
         {kMainStart, kMainEnd}},
        {"main-image guard is case-exact",
         main_image,
         "p1:1:0:|HTTP://c/d.jpg;",
         "p1:1:0:|HTTP://c/d.jpg;",
         {}},
        {"alt texts and empty src",
         alt,
         "<img alt=\"\"好 看\"\" src=\"\"\"\"><img ALT=x y>",
         "<img  ><img y>",
         {kAltStart, kAltEnd}},
        {"empty src alone", alt, "<img src=\"\"\"\">", "<img >", {kAltStart, kAltEnd}},
        {"empty src stays without the alt pass",
         off,
         "<img src=\"\"\"\">",
         "<img src=\"\"\"\">",
         {}},
    };
    for (const auto& c : cases) {
        // The passes edit in place and the table is const, so each case works on a copy.
        std::string text = c.text;
        EXPECT_EQ(run_passes(text, c.switches), c.lines) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

// Thousands of unclosed "<a" made the old engine give up on the anchor pattern, and an "<a" that
// nothing closes for more than ten million bytes would make PCRE2 give up under its own limit:
// both are scanned to the end, the anchor that closes goes, and the passes after it run.
TEST(CleanupPasses, UnclosedAnchorsAreScannedToTheEnd) {
    CleanupSwitches switches;
    switches.hyperlinks = config::LinkHandling::remove;
    switches.clear_alt_texts = true;
    std::string many;
    // Gives 40,000 bytes with 20,000 places where an anchor could begin and no ">" to finish any
    // of them.
    for (int i = 0; i < 20000; ++i) {
        many += "<a";
    }
    for (const std::string& unclosed : {many, "<a" + std::string(11'000'000, 'x')}) {
        // The image and the closed anchor stand before the unclosed part, so the expected text is
        // "<img >" followed by that part untouched.
        std::string text = "<img alt=\"\"t\"\"><a href=\"\"x\"\">" + unclosed;
        const std::vector<std::string> lines = run_passes(text, switches);
        // Compared as a bool and reported by the first 80 bytes, because EXPECT_EQ would print
        // both texts, eleven million bytes each in the second round.
        EXPECT_TRUE(text == "<img >" + unclosed) << text.substr(0, 80);
        // The alt lines after the link lines show that the long scan did not stop the run before
        // its next pass.
        EXPECT_EQ(lines, (std::vector<std::string>{kLinksStart, kLinksEnd, kAltStart, kAltEnd}));
    }
}

// GBK for 運動: its first character's second byte is "\".
const std::string kYunDong = "\xDF\x5C\x84\xD3";

// A match counts only if the byte after it ends an address of the given kind, or the text ends
// there. Otherwise the pattern is just the beginning of a longer address and must stay.
TEST(WholeAddress, EndsAnAddressWhereItsRuleEndsIt) {
    struct Case {
        std::string text, pattern, replacement;
        // Chooses the characters that end the address. In the table ";" ends only a picture_entry
        // and ")" only a url, while a single quote ends src and url but not a picture_entry.
        AddressEnd end;
        std::string expected;
    };
    // Two rows show the scan itself. Deleting x.jpg from "x.jpgx.jpg" and a quote skips the first,
    // which x follows, and removes the second; what remains would match now, but output is not
    // read again. After the lead byte 0x81 the x is the second half of a character, so no address
    // begins there.
    const std::vector<Case> cases = {
        {"\"x.jpg\" \"x.jpg_400x400.jpg\"", "\"x.jpg", "\"N", AddressEnd::src,
         "\"N\" \"x.jpg_400x400.jpg\""},
        {"\"x.jpg_400x400.jpg\"\"x.jpg", "\"x.jpg", "\"N", AddressEnd::src,
         "\"x.jpg_400x400.jpg\"\"N"},
        {">x.jpg<>x.jpg;>x.jpg)>x.jpg >x.jpg\r\n>x.jpg'>x.jpg\t>x.jpg>", ">x.jpg", ">N",
         AddressEnd::src, ">N<>x.jpg;>x.jpg)>N >N\r\n>N'>N\t>N>"},
        {"(x.jpg)(x.jpg;(x.jpg((x.jpg'(x.jpg<", "(x.jpg", "(N", AddressEnd::url,
         "(N)(x.jpg;(N((N'(N<"},
        {"p:0:|x.jpg;p:0:|x.jpg)p:0:|x.jpg\"p:0:|x.jpg'", "p:0:|x.jpg", "p:0:|N",
         AddressEnd::picture_entry, "p:0:|N;p:0:|x.jpg)p:0:|N\"p:0:|x.jpg'"},
        {"\"x.jpg" + kYunDong + ".jpg\" \"x.jpg\"", "\"x.jpg", "\"N", AddressEnd::src,
         "\"x.jpg" + kYunDong + ".jpg\" \"N\""},
        {"(x.jpg" + kYunDong + ")(x.jpg)", "(x.jpg", "(N", AddressEnd::url,
         "(x.jpg" + kYunDong + ")(N)"},
        {"x.jpgx.jpg\"", "x.jpg", "", AddressEnd::src, "x.jpg\""},
        {"\x81"
         "x.jpg\" x.jpg\"",
         "x.jpg", "N", AddressEnd::src,
         "\x81"
         "x.jpg\" N\""},
        {"a.jpg?x=1 a.jpg#b a.jpg, a.jpg\\", "a.jpg", "N", AddressEnd::src,
         "a.jpg?x=1 a.jpg#b a.jpg, a.jpg\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(replace_whole_address(c.text, c.pattern, c.replacement, c.end), c.expected)
            << c.text;
    }
}

// What a run does to the package text, row by row: each rewrite says whether it changed anything.
TEST(PackageText, RewritesAndDeletesAnAddressWhereItsRuleEndsIt) {
    struct Step {
        bool rewrite = true;  // else the row's address is deleted
        std::string row_text;
        std::string new_address;
        bool changes = true;  // what a rewrite gives
    };
    struct Case {
        std::string name, text;
        // When set, an address is also looked for with each "/" written as "\/", and such a place
        // gets its new address in the escaped form too. Plain places in the same text are still
        // handled plainly.
        bool escaped_slashes = false;
        std::vector<Step> steps;
        std::string expected;
    };
    const std::string longer = "\"\"http://h/a.jpg" + kYunDong + ".jpg\"\"";
    const std::vector<Case> cases = {
        {"a Chinese suffix stays with its address",
         "src=\"\"http://h/a.jpg\"\" src=" + longer,
         false,
         {{true, "\"http://h/a.jpg", "FILE:///m/1.jpg"}},
         "src=\"\"FILE:///m/1.jpg\"\" src=" + longer},
        {"the longer address is rewritten whole",
         "src=\"\"http://h/a.jpg\"\" src=" + longer,
         false,
         {{true, "\"http://h/a.jpg" + kYunDong + ".jpg", "FILE:///m/2.jpg"},
          {true, "\"http://h/a.jpg", "FILE:///m/1.jpg"}},
         "src=\"\"FILE:///m/1.jpg\"\" src=\"\"FILE:///m/2.jpg\"\""},
        {"deleting leaves the longer address",
         "src=\"\"http://h/a.jpg\"\" src=" + longer,
         false,
         {{false, "\"http://h/a.jpg", ""}},
         "src=\"\"\"\" src=" + longer},
        {"a semicolon continues an attribute's address",
         "<img src=\"a.jpg;b.jpg\"><img src=\"a.jpg\">",
         false,
         {{true, "\"a.jpg", "N"}, {false, "\"a.jpg;b.jpg", ""}},
         "<img src=\"\"><img src=\"N\">"},
        {"the url() rule's address ends at a bracket",
         "url(http://h/a.jpg) url(http://h/a.jpg" + kYunDong + ")",
         false,
         {{true, "(http://h/a.jpg", "https://my/1.jpg"}},
         "url(https://my/1.jpg) url(http://h/a.jpg" + kYunDong + ")"},
        {"a url() row is deleted where the bracket ends it",
         "url(http://h/a.jpg) url(http://h/a.jpg;x)",
         false,
         {{false, "(http://h/a.jpg", ""}},
         "url() url(http://h/a.jpg;x)"},
        {"a row that is nowhere changes nothing",
         "src=\"\"http://h/a.jpg_400.jpg\"\" src=\"\"http://h/b.jpg\"\"",
         false,
         {{true, "\"http://h/a.jpg", "N", false},
          {true, "'http://h/b.jpg", "N", false},
          {true, "\"http://h/b.jpg", "N"},
          {true, "\"http://h/b.jpg", "M", false}},
         "src=\"\"http://h/a.jpg_400.jpg\"\" src=\"\"N\"\""},
        {"a row a run before moved already",
         "src=\"\"FILE:///m/1.jpg\"\" src=\"FILE:\\/\\/\\/m\\/3.jpg\"",
         true,
         {{true, "\"http://h/a.jpg", "FILE:///m/1.jpg"},
          {true, "\"http://h/b.jpg", "FILE:///m/2.jpg", false},
          {true, "\"http://h/c.jpg", "FILE:///m/3.jpg"},
          {true, "'http://h/d.jpg", "FILE:///m/1.jpg", false}},
         "src=\"\"FILE:///m/1.jpg\"\" src=\"FILE:\\/\\/\\/m\\/3.jpg\""},
        {"a deleted address is not there to be rewritten",
         "src=\"http://h/a.jpg\" url(http://h/a.jpg)",
         false,
         {{false, "(http://h/a.jpg", ""}, {true, "\"http://h/a.jpg", "N", false}},
         "src=\"\" url()"},
        {"a 5.36 address with escaped slashes",
         "src=\"http:\\/\\/h\\/a.jpg\" src=\"http://h/a.jpg\" src=\"http:\\/\\/h\\/b.jpg\"",
         true,
         {{true, "\"http://h/a.jpg", "https://my/1.jpg"},
          {false, "\"http://h/b.jpg", ""},
          {true, "\"http://h/c.jpg", "https://my/3.jpg", false}},
         "src=\"https:\\/\\/my\\/1.jpg\" src=\"https://my/1.jpg\" src=\"\""},
        {"only the escaped form is there",
         "src=\"http:\\/\\/h\\/a.jpg\"",
         true,
         {{true, "\"http://h/a.jpg", "FILE:///m/1.jpg"}},
         "src=\"FILE:\\/\\/\\/m\\/1.jpg\""},
        {"escaped slashes are left alone outside 5.36 packages",
         "src=\"http:\\/\\/h\\/a.jpg\"",
         false,
         {{true, "\"http://h/a.jpg", "FILE:///m/1.jpg", false}},
         "src=\"http:\\/\\/h\\/a.jpg\""},
    };
    for (const auto& c : cases) {
        // One PackageText lives through all steps of a case, so a later step sees what earlier
        // ones did: a row rewritten to N can't be found again under its old address.
        PackageText package(c.text);
        package.set_escaped_slashes(c.escaped_slashes);
        for (const auto& step : c.steps) {
            if (step.rewrite) {
                // The answer is checked at every step but the text only after the last, so the row
                // is named in the message to tell the steps apart.
                EXPECT_EQ(package.rewrite_row(step.row_text, step.new_address), step.changes)
                    << c.name << ": " << step.row_text;
            } else {
                package.delete_row_address(step.row_text);
            }
        }
        EXPECT_EQ(package.text(), c.expected) << c.name;
    }
}

// Whatever its marker, a row of the default rules is found whole where its rule ended it, in
// every form a package holds pictures: each row is moved, and a second listing finds nothing
// left but the picture-column entry.
TEST(PackageText, EveryRowOfTheDefaultRulesIsRewrittenWhereItsRuleEndedIt) {
    const std::string chinese = "\xD5\xFD\xC6\xB7";  // 正品
    // Covers the forms one by one: double, single and missing quotes, url() with and without
    // quotes, an address as an element's content, and a picture-column entry. Inside quotes a
    // bracket belongs to the address, as in img6.jpg)x.jpg, while the bare url() address ends at
    // it.
    const std::string text =
        "\"<img src=\"\"http://h/1.jpg\"\"><img src='http://h/2(1).jpg'>" + chinese +
        "<img src=http://h/3.jpg border=0><td background=\"\"http://h/4.gif\"\">"
        "<div style=\"\"background:url(http://h/5.jpg) no-repeat\"\"></div>"
        "<div style=\"\"background:url('http://h/img6.jpg)x.jpg')\"\"></div>"
        "<style>p{background:url(\"\"http://h/a(1).jpg\"\")}</style>" +
        chinese +
        "<p style=\"\"background:url( 'http://h/b(2).jpg' )\"\"></p>"
        "<img>http://h/7.jpg</img><img src=\"\"https://img.alicdn.com/8(1).jpg\"\">"
        "<img>https://img.alicdn.com/9.jpg</img>\",\"p1:1:0:|http://h/10.jpg;\"\r\n";
    std::vector<std::string> log;
    package::MatchedRows matched =
        package::match_rules(text, rules::default_rule_patterns(), {.protected_pictures = true},
                             [&](std::string_view line) { log.emplace_back(line); });
    package::remove_duplicate_rows(matched.rows);
    // The order is that of the listing, not of the text: the picture-column entry comes before the
    // two alicdn pictures. The index becomes the new file name below, so those two get m/10 and
    // m/11.
    EXPECT_EQ(matched.rows, (std::vector<std::string>{
                                "\"http://h/1.jpg",
                                "'http://h/2(1).jpg",
                                "=http://h/3.jpg",
                                "\"http://h/4.gif",
                                "(http://h/5.jpg",
                                "'http://h/img6.jpg)x.jpg",
                                "\"http://h/a(1).jpg",
                                "'http://h/b(2).jpg",
                                ">http://h/7.jpg",
                                "#p1:1:0:|http://h/10.jpg",
                                "\"https://img.alicdn.com/8(1).jpg",
                                ">https://img.alicdn.com/9.jpg",
                            }));
    // Matching must have nothing to report for this text.
    EXPECT_TRUE(log.empty());

    PackageText package(text);
    for (std::size_t i = 0; i < matched.rows.size(); ++i) {
        // Must be true for the "#" row as well, although its entry stays as it is in the text. So
        // true does not prove that bytes changed.
        EXPECT_TRUE(package.rewrite_row(matched.rows[i], "FILE:///m/" + std::to_string(i)))
            << matched.rows[i];
    }
    EXPECT_EQ(package.text(),
              "\"<img src=\"\"FILE:///m/0\"\"><img src='FILE:///m/1'>" + chinese +
                  "<img src=FILE:///m/2 border=0><td background=\"\"FILE:///m/3\"\">"
                  "<div style=\"\"background:url(FILE:///m/4) no-repeat\"\"></div>"
                  "<div style=\"\"background:url('FILE:///m/5')\"\"></div>"
                  "<style>p{background:url(\"\"FILE:///m/6\"\")}</style>" +
                  chinese +
                  "<p style=\"\"background:url( 'FILE:///m/7' )\"\"></p>"
                  "<img>FILE:///m/8</img><img src=\"\"FILE:///m/10\"\">"
                  "<img>FILE:///m/11</img>\",\"p1:1:0:|http://h/10.jpg;\"\r\n");
    // The default rules don't list the FILE addresses just written, so any other row here would be
    // an address that the rewrites missed.
    EXPECT_EQ(package::match_rules(package.text(), rules::default_rule_patterns(),
                                   {.protected_pictures = true}, [](std::string_view) {})
                  .rows,
              std::vector<std::string>{"#p1:1:0:|http://h/10.jpg"});
}

// Three threads edit one PackageText at once. Their rows concern different addresses, so the
// outcome is the same whichever goes first.
TEST(PackageText, RewritesDeletesAndProtectedPictures) {
    PackageText package(
        "<img src=\"\"http://a/x.jpg\"\"><img src=\"\"http://a/x.jpg_400x400.jpg\"\">"
        "<img>http://a/y.jpg</img>\"http://a/x.jpg\"p1:0:|http://a/z.jpg;");
    std::vector<std::string> deleted;
    std::vector<std::string> lines;
    std::vector<std::thread> workers;
    workers.emplace_back([&] { package.rewrite_row("\"http://a/x.jpg", "https://my/1.jpg"); });
    workers.emplace_back([&] { package.delete_row_address(">http://a/y.jpg"); });
    workers.emplace_back([&] { package.rewrite_row("#p1:0:|http://a/z.jpg", "https://my/2.jpg"); });
    // All workers must be joined before the text is read, and before the vector goes, since
    // destroying a thread that is still joinable ends the program.
    for (auto& w : workers) {
        w.join();
    }
    // The fields are the thread number, the picture's position and the total, the stored file's id
    // and the row. The row's address is deleted from the package, the id goes to the first
    // callback and one line to the second.
    handle_protected_picture(
        {2, 7, 9, "file42", "\"http://a/x.jpg_400x400.jpg"}, package,
        [&](std::string_view id) { deleted.emplace_back(id); },
        [&](std::string_view line) { lines.emplace_back(line); });
    // The marker survives a deletion, so the protected picture leaves an empty src in its doubled
    // quotes. The "#" row has again changed nothing.
    EXPECT_EQ(package.text(),
              "<img src=\"\"https://my/1.jpg\"\"><img src=\"\"\"\"><img></img>\"https://my/1.jpg\""
              "p1:0:|http://a/z.jpg;");
    EXPECT_EQ(deleted, std::vector<std::string>{"file42"});
    EXPECT_EQ(lines, std::vector<std::string>{" 线程：2  上传第7/9 张 图片有保护已置空 \r\n"});

    // Cleanup works on the text as edited so far: the src emptied by the protected picture and the
    // img emptied by a worker are both gone afterwards, the second without any switch asking for
    // it.
    std::vector<std::string> cleanup_lines;
    CleanupSwitches alt;
    alt.clear_alt_texts = true;
    package.run_cleanup_passes(alt,
                               [&](std::string_view line) { cleanup_lines.emplace_back(line); });
    EXPECT_EQ(package.text(),
              "<img src=\"\"https://my/1.jpg\"\"><img >\"https://my/1.jpg\"p1:0:|http://a/z.jpg;");
}

// Texts made of addresses, their neighbours and GBK bytes, rewritten and deleted at random: every
// rewrite says whether it changed the text that the steps before it left. An address without a
// scheme is looked for directly, not among the places where addresses begin.
TEST(PackageText, ARewriteSaysWhetherItChangedTheText) {
    // Joined at random, these make longer addresses, such as x.jpg followed by "_" or "a", and
    // hide beginnings: 0x81 takes the byte after it as its second half.
    const std::vector<std::string> pieces = {"\"http://a/x.jpg",
                                             "\"http://a/x.jpg_400x400.jpg",
                                             ">http://a/y.png",
                                             "(http://a/y.png",
                                             "\"",
                                             "\"\"",
                                             " ",
                                             "<",
                                             "\x81",
                                             "\xB0\xA1",
                                             "http://a/",
                                             "x.jpg",
                                             "_",
                                             ";",
                                             ")",
                                             "(",
                                             "\r\n",
                                             "a",
                                             "\"http://b/1.gif",
                                             "\"//a/z.jpg"};
    // No piece holds a single quote, so rewriting the single-quoted row must give false each time,
    // while deleting it can still remove the address behind another marker.
    const std::vector<std::string> rows = {"\"http://a/x.jpg", "\"http://a/x.jpg_400x400.jpg",
                                           ">http://a/y.png",  "(http://a/y.png",
                                           "\"http://b/1.gif", "'http://a/x.jpg",
                                           "\"//a/z.jpg"};
    int changed = 0;
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        // Seeding by the loop's number makes a failure repeatable from the seed in its message.
        // The distribution is left to the standard library, so another library may build other
        // texts from the same seed.
        std::mt19937 random(seed);
        // Gives an index from 0 to n - 1. n must not be 0, for which n - 1 would wrap to the
        // largest size_t.
        const auto pick = [&](std::size_t n) {
            return static_cast<std::size_t>(
                std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
        };
        std::string expected;
        for (std::size_t i = 0, n = 5 + pick(30); i < n; ++i) {
            expected += pieces[pick(pieces.size())];
        }
        PackageText package(expected);
        for (std::size_t step = 0, n = 1 + pick(6); step < n; ++step) {
            const std::string& row = rows[pick(rows.size())];
            // The marker alone decides the end rule, so it is taken from the full row, before a
            // deletion drops it.
            const AddressEnd end = address_end_of(row[0]);
            if (pick(3) == 0) {
                package.delete_row_address(row);
                // A deletion is modelled by leaving the marker out of the pattern: the address
                // goes wherever it stands whole, and the character before it stays.
                expected = replace_whole_address(expected, row.substr(1), "", end);
                continue;
            }
            // The step number makes the new address unique within a seed. If one were repeated, it
            // could already be in the text, and rewrite_row could say true where the reference
            // sees no change.
            const std::string moved = "FILE:///m/" + std::to_string(step) + ".jpg";
            // The pattern includes the marker, so the replacement has to put it back.
            std::string next = replace_whole_address(expected, row, row.substr(0, 1) + moved, end);
            // Compared before expected moves on, so the message shows the text the failing step
            // started from.
            ASSERT_EQ(package.rewrite_row(row, moved), next != expected)
                << "seed " << seed << ", " << row << " in " << expected;
            changed += next != expected ? 1 : 0;
            expected = std::move(next);
        }
        ASSERT_EQ(package.text(), expected) << "seed " << seed;
    }
    // Without this the loop could pass on rewrites that found nothing, with false on both sides
    // each time.
    EXPECT_GT(changed, 250);
}

// The address of a stored picture is its path in the system's own form, in GBK: on Windows with
// its drive and backslashes, as the Assistant's packages hold them, whatever separators the
// folder was given with.
TEST(PackageText, LocalPictureAddressIsThePathInTheSystemsForm) {
    using test::by_platform;
    // The expected addresses hold these bytes, while the folder below is given in UTF-8, so the
    // conversion is tested along with the prefix.
    const std::string gbk_folder = "\xC3\xE8\xCA\xF6\xCD\xBC\xC6\xAC";  // 描述图片
    struct Case {
        std::string folder;  // UTF-8
        std::string name;
        char marker;
        std::string address;
    };
    // by_platform takes the value for other systems first and the one for Windows second. The
    // second Windows folder is given with forward slashes and must come out with backslashes.
    const Case cases[] = {
        {by_platform<std::string>("/shop/items描述图片", "D:\\shop\\items描述图片"),
         "3cd24fb0d6963f7d.jpg", '"',
         by_platform<std::string>(
             "FILE:///shop/items" + gbk_folder + "/3cd24fb0d6963f7d.jpg",
             "FILE:///D:\\shop\\items" + gbk_folder + "\\3cd24fb0d6963f7d.jpg")},
        {by_platform<std::string>("/home/a/描述图片", "D:/shop/items描述图片"), "x.jpg", '\'',
         by_platform<std::string>("FILE:///home/a/" + gbk_folder + "/x.jpg",
                                  "FILE:///D:\\shop\\items" + gbk_folder + "\\x.jpg")},
        {by_platform<std::string>("/home/a", "C:\\Users\\a"), "x.jpg", '>',
         by_platform<std::string>("/home/a/x.jpg", "C:\\Users\\a\\x.jpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(local_picture_address(c.marker, base::utf8_path(c.folder) / c.name), c.address);
    }
}

// The replacements as a run records them: a pattern the text holds by its first place there, any
// other by its bytes.
ReplacementList listed(std::string_view text, const std::vector<AddressReplacement>& replacements) {
    ReplacementList list;
    for (const AddressReplacement& r : replacements) {
        // This finds the first place with the same bytes, which need not be a whole address: it
        // may be the beginning of a longer one. The entry only says where the pattern can be read.
        const std::size_t at = text.find(r.pattern);
        if (at == std::string_view::npos) {
            // A pattern missing now still has to be listed, because an earlier replacement may
            // write it before its turn comes.
            list.add(r.pattern, r.replacement, r.end);
        } else {
            // The offset is valid only for the text it was found in, so the list must be made
            // before that text is edited.
            list.add_in_text(at, r.pattern.size(), r.replacement, r.end);
        }
    }
    return list;
}

// Texts and replacements made to trouble a one-pass reading: patterns inside other patterns,
// replacements that write what a later replacement looks for, deletions that join neighbours,
// GBK lead bytes in front of addresses.
TEST(AddressReplacements, GiveTheTextOfOneAfterTheOther) {
    const std::vector<std::string> pieces = {"\"http://a/x.jpg",
                                             "\"http://a/x.jpg_400x400.jpg",
                                             ">http://a/y.png",
                                             "http://a/y.png",
                                             "\"",
                                             "\"\"",
                                             " ",
                                             "<",
                                             "\x81",
                                             "\xB0\xA1",
                                             "http://a/",
                                             "x.jpg",
                                             "_",
                                             ";",
                                             "\r\n",
                                             "a",
                                             "\"http://b/1.gif",
                                             "(",
                                             ")"};
    // The second and fifth write addresses that are themselves patterns, the empty one joins its
    // neighbours, and the last leaves a lead byte that takes whatever byte follows as its second
    // half.
    const std::vector<std::string> news = {
        "\"FILE:///m/1.jpg", "\"http://a/x.jpg", ">\xB0\xA1", "", "\"http://b/1.gif", "\"\x81"};
    int one_pass = 0;
    for (unsigned seed = 1; seed <= 3000; ++seed) {
        std::mt19937 random(seed);
        const auto pick = [&](std::size_t n) {
            return static_cast<std::size_t>(
                std::uniform_int_distribution<std::size_t>(0, n - 1)(random));
        };
        std::string text;
        for (std::size_t i = 0, n = 5 + pick(30); i < n; ++i) {
            text += pieces[pick(pieces.size())];
        }
        std::vector<AddressReplacement> replacements;
        for (std::size_t i = 0, n = 1 + pick(6); i < n; ++i) {
            // Four times in five the pattern is one of the first four addresses, which overlap one
            // another. Otherwise it may be any piece, even a lone quote or half a character.
            std::size_t pattern = pick(4);
            if (pick(5) == 0) {
                pattern = pick(pieces.size());
            }
            // Relies on AddressEnd numbering its kinds from 0 to 2. The kind is drawn without
            // regard to the marker, so unusual pairs are tried too.
            const auto end = static_cast<AddressEnd>(pick(3));
            replacements.push_back({pieces[pattern], news[pick(news.size())], end});
        }
        // The reference result: each replacement reads the text that the one before it left.
        std::string expected = text;
        for (const auto& r : replacements) {
            expected = replace_whole_address(expected, r.pattern, r.replacement, r.end);
        }
        // The list is built before the call begins, so its offsets refer to the unedited text. The
        // result tells whether one pass was enough; on false the text must still come out right,
        // as the next check demands in both cases.
        one_pass += apply_address_replacements(text, listed(text, replacements)) ? 1 : 0;
        ASSERT_EQ(text, expected) << "seed " << seed;
    }
    // The two bounds keep both ways in use: more than half of the 3000 texts must go in one pass,
    // and at least eleven must not.
    EXPECT_GT(one_pass, 1500);
    EXPECT_LT(one_pass, 2990);
}

// A run's worth of rewrites at once, hundreds of them: rows whose addresses begin
// other rows' addresses, rows found twice, deletions, and a rewrite that the text no longer
// holds, in the order the workers finished them.
TEST(AddressReplacements, ARunsWorthOfRowsGoInOnePassAsOneAfterTheOther) {
    constexpr int kRows = 800;
    std::mt19937 random(7);
    std::string text = "title,description\r\n";
    std::vector<std::string> rows;
    std::vector<std::string> news;
    for (int row = 0; row < kRows; ++row) {
        const std::string address = "http://a/" + std::to_string(row % 400) +
                                    (row % 7 == 0 ? ".jpg_400x400.jpg" : ".jpg") +
                                    (row % 11 == 0 ? "\xB0\xA1" : "");
        const std::string marker = row % 5 == 0 ? "(" : "\"";
        rows.push_back(marker + address);
        // Every thirteenth row has an empty replacement, which stands for a deletion further down.
        news.push_back(row % 13 == 0 ? "" : marker + "FILE:///m/" + std::to_string(row) + ".jpg");
        // The second place ends in ")", which closes an address behind "(" but continues one
        // behind a quote. So for rows with a quote marker only the img place may change.
        text += "\"<img src=\"\"" + address + "\"\">url" + marker + address + ")\"\r\n";
        if (row % 17 == 0) {
            // A semicolon ends neither kind of address used here, so these places must come
            // through unchanged.
            text += "<p>" + marker + address + ";\r\n";
        }
    }
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Stands for workers finishing in any order. The order matters: of two rows with the same
    // address, the earlier one decides the new address.
    std::shuffle(order.begin(), order.end(), random);
    std::vector<AddressReplacement> replacements;
    for (const std::size_t row : order) {
        // Both branches give a view into rows[row], not a copy, so rows must not change while it
        // is in use. A deletion drops the marker, as in PackageText, and its end rule is still
        // taken from the full row.
        const std::string_view pattern =
            news[row].empty() ? std::string_view(rows[row]).substr(1) : rows[row];
        replacements.push_back({pattern, news[row], address_end_of(rows[row][0])});
    }
    std::string expected = text;
    for (const auto& r : replacements) {
        expected = replace_whole_address(expected, r.pattern, r.replacement, r.end);
    }
    // Stops here if the reference changed nothing, since equal texts would then prove nothing.
    ASSERT_NE(expected, text);
    // Unlike in the random test, one pass is required here: overlaps, repeats and deletions of
    // this ordinary kind must not force the replacements to be made one at a time.
    EXPECT_TRUE(apply_address_replacements(text, listed(text, replacements)));
    EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace picmove::engine
