/*
 * Runs the list command of picmove-cli as a program of its own and compares its exit code,
 * standard output and error output with what the test put into the package. The fixture generates
 * a package in a fresh folder, and expected_output turns its planted rows into the lines that
 * should be printed. Rows are kept in GBK and printed in UTF-8, so expectations are converted row
 * by row. Some tests change where rules and options come from or pass bad input; the last two
 * write packages by hand to cover rare characters and large output.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/text/base64.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "cli_program.h"
#include "rules/rule_list.h"
#include "support/package_generator.h"
#include "support/system/spawned_program.h"
#include "support/test_folder.h"
#include "support/wait_until.h"

namespace picmove {
namespace {

namespace fs = std::filesystem;

using test::CliRun;
using test::quoted;

class CliListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        package_ = testing::generate_package(dir_, "shop", {.items = 40, .seed = 11});
    }

    static std::string read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

    CliRun run(const std::string& arguments) {
        return test::run_command(PICMOVE_CLI, arguments, dir_);
    }

    // The rows have to come in the planted order, each ended by a bare "\n". The flag chooses the
    // set that is expected when protected pictures are asked for.
    std::string expected_output(bool protected_pictures) const {
        std::string output;
        for (const auto& row : testing::expected_rows(package_.planted, protected_pictures)) {
            output += base::gbk_to_utf8(row) + "\n";
        }
        return output;
    }

    test::TestFolder folder_;
    // Refers to the path inside folder_, which therefore has to be declared before it.
    const fs::path& dir_ = folder_.path();
    testing::GeneratedPackage package_;
};

TEST_F(CliListTest, ListsRowsOnStdoutAndLogLinesOnStderr) {
    const CliRun plain = run("list " + quoted(package_.package));
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(plain.out, expected_output(false));
    // Log lines end in "\r\n" even though the rows on standard output end in "\n" alone.
    EXPECT_NE(plain.err.find("  开始提取待处理图片地址……\r\n"), std::string::npos);
    EXPECT_NE(plain.err.find("张不重复待处理图片\r\n"), std::string::npos);

    EXPECT_EQ(run("list --protected " + quoted(package_.package)).out, expected_output(true));
}

TEST_F(CliListTest, OptionsFileAndRuleFileCount) {
    const fs::path options = dir_ / "options.ini";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the command reads it. The settings have to give the same rows as --protected does.
    std::ofstream(options, std::ios::binary) << "[DL_PIC]\r\nqchd=1\r\ntmsj=0\r\n";
    const CliRun with_options =
        run("list " + quoted(package_.package) + " --options " + quoted(options));
    EXPECT_EQ(with_options.exit_code, 0);
    EXPECT_EQ(with_options.out, expected_output(true));

    const fs::path rules = dir_ / "rules.txt";
    std::ofstream(rules, std::ios::binary)
        << rules::encode_rule_list({R"(src="(["']http[^"]+?\.png))", "unused"});
    const CliRun with_rules = run("list " + quoted(package_.package) + " --rules " + quoted(rules));
    EXPECT_EQ(with_rules.exit_code, 0);
    // Without this check an empty listing would pass, as the loop below would have nothing to look
    // at.
    EXPECT_FALSE(with_rules.out.empty());
    std::istringstream lines(with_rules.out);
    for (std::string line; std::getline(lines, line);) {
        // Folded first, so that an address ending in ".PNG" counts as well.
        EXPECT_TRUE(base::fold_case(line).ends_with(".png")) << line;
    }
}

TEST_F(CliListTest, RulesFromARunningServiceListLikeTheBuiltInOnes) {
    const fs::path log = dir_ / "service.log";
    // Port 0 lets the system pick a free port, so the address is known only from what the service
    // writes to its log.
    std::optional<test::SpawnedProgram> service = test::SpawnedProgram::start(
        {PICMOVE_SERVICE, "--listen", "127.0.0.1:0"}, log, dir_ / "service.err");
    ASSERT_TRUE(service.has_value());
    std::string base;
    const bool listening = test::wait_until([&] {
        const std::string started = read(log);
        const auto at = started.find("http://");
        // The line end has to be there too. Otherwise a half-written line could give an address
        // with its port cut short.
        if (at == std::string::npos || started.find('\n', at) == std::string::npos) {
            return false;
        }
        base = started.substr(at, started.find('\n', at) - at);
        return true;
    });
    ASSERT_TRUE(listening) << read(log) << read(dir_ / "service.err");

    const CliRun from_service =
        run("list --protected " + quoted(package_.package) + " --service '" + base + "'");
    EXPECT_EQ(from_service.exit_code, 0) << from_service.err;
    EXPECT_EQ(from_service.out, expected_output(true));
    ASSERT_TRUE(service->end(test::Ending::kill));
    // Collected, so that its port is closed before the next listing asks it.
    ASSERT_TRUE(service->wait());

    // The same address, where nothing listens any more: the command has to fail and not fall back
    // on its built-in rules.
    const CliRun unreachable =
        run("list " + quoted(package_.package) + " --service '" + base + "'");
    EXPECT_EQ(unreachable.exit_code, 1);
    EXPECT_NE(unreachable.err.find("无法从规则服务取得提取规则"), std::string::npos);
}

TEST_F(CliListTest, UnreadablePackageAndBadArguments) {
    // A package that cannot be read gives exit code 2; a folder without packages and wrong
    // arguments, below, give 1.
    const CliRun missing = run("list " + quoted(dir_ / "missing.csv"));
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find("missing.csv"), std::string::npos);

    fs::create_directory(dir_ / "empty");
    EXPECT_EQ(run("list " + quoted(dir_ / "empty")).exit_code, 1);
    EXPECT_EQ(run("list").exit_code, 1);
    EXPECT_EQ(run("list " + quoted(package_.package) + " --rules").exit_code, 1);
    EXPECT_EQ(run("list " + quoted(package_.package) + " --bogus").exit_code, 1);
    EXPECT_EQ(run("list " + quoted(package_.package) + " --rules a --service b").exit_code, 1);

    // A folder named as the rule file or the options file is reported, not read.
    for (const std::string option : {" --rules ", " --options "}) {
        const CliRun folder = run("list " + quoted(package_.package) + option + quoted(dir_));
        EXPECT_EQ(folder.exit_code, 1) << option;
        EXPECT_TRUE(folder.out.empty()) << option;
        EXPECT_NE(folder.err.find("无法读取"), std::string::npos) << option << folder.err;
    }
}

// Rows holding what GBK lacks print whole in UTF-8, in two bytes of GB18030 (ǹ) or in four (😀),
// from whichever form of package brought them in.
TEST_F(CliListTest, RowsWithCharactersGbkLacksPrintWhole) {
    const std::string address = "http://127.0.0.1:1/ǹ😀/a.jpg?n=ǹ";
    const std::string description = "<p>" + std::string(300, 'x') + "</p><img src=\"" + address +
                                    "\"><img src=\"http://127.0.0.1:1/ǹ.png\">";
    // Goes through UTF-16 to GB18030, because plain GBK has no bytes for these characters.
    const std::string gbk_description =
        base::utf16le_to_gb18030(base::utf8_to_utf16le(description)).text;
    // Each row keeps the quote before its address as its first character and has no closing one.
    const std::string expected = "\"" + address + "\n\"http://127.0.0.1:1/ǹ.png\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::string flags;
    };
    // The first two forms are CSV, where quotes inside a cell are doubled. The 5.36 cell is Base64
    // of the UTF-8 text with plain quotes, and is listed with its own switch.
    const Case cases[] = {
        {"GB18030 bytes",
         "t,d\r\nx,\"" + base::replace_all(gbk_description, "\"", "\"\"") + "\"\r\n", ""},
        {"UTF-16",
         "\xFF\xFE" + base::utf8_to_utf16le(
                          "t,d\r\nx,\"" + base::replace_all(description, "\"", "\"\"") + "\"\r\n"),
         ""},
        {"5.36 cell", "\"t\"\t\"d\"\r\nx\t" + base::base64_encode(description) + "\t\"1\"\r\n",
         " --tmall536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = dir_ / "rare.csv";
        std::ofstream(package, std::ios::binary) << c.bytes;
        const CliRun listed = run("list " + quoted(package) + c.flags);
        EXPECT_EQ(listed.exit_code, 0) << listed.err;
        EXPECT_EQ(listed.out, expected);
    }
}

// Rows go out gathered in large writes. Tens of thousands of them, ASCII, GBK, what only GB18030
// holds and bytes that make no character mixed, print as each row converted alone, with the
// package's name before each when there are two.
TEST_F(CliListTest, ManyRowsOfEveryKindPrintAsEachConvertedAlone) {
    // The "." of ".jpg" follows each word directly and cannot be the second byte of a character,
    // so the lone "\xA8" stays a broken one.
    const std::vector<std::string> words = {
        "a",        base::utf8_to_gbk("图片"),
        "\xA8\xBF", base::utf16le_to_gb18030(base::utf8_to_utf16le("😀")).text,
        "\xA8",     "\x80"};
    constexpr int kPictures = 40000;
    std::string description;
    std::vector<std::string> rows;
    for (int i = 0; i < kPictures; ++i) {
        // Every seventh picture is one before it again, which stays one row.
        const int n = i % 7 == 6 ? i - 3 : i;
        // The word depends on n, so a repeated picture has exactly the address of the earlier one:
        // i = 6 gives n = 3 and word 3 again.
        const std::string address = "http://127.0.0.1:1/" + std::to_string(n) + "/" +
                                    words[static_cast<std::size_t>(n) % words.size()] + ".jpg";
        description += "<img src=\"\"" + address + "\"\">";
        // Only first appearances are expected. The picture three places back is never a repeat
        // itself, so its row is already there: 40000 pictures with 5714 repeats leave 34286 rows.
        if (n == i) {
            rows.push_back("\"" + address);
        }
    }
    const fs::path first = dir_ / "many.csv";
    const fs::path second = dir_ / "many_again.csv";
    for (const fs::path& package : {first, second}) {
        std::ofstream(package, std::ios::binary) << "t,d\r\nx,\"" + description + "\"\r\n";
    }
    // An empty name stands for a single package, whose rows are printed without a name and tab in
    // front.
    const auto printed = [&rows](const std::vector<std::string>& names) {
        std::string lines;
        for (const std::string& name : names) {
            for (const std::string& row : rows) {
                lines += (name.empty() ? "" : name + "\t") + base::gbk_to_utf8(row) + "\n";
            }
        }
        return lines;
    };
    // Gives the offset of the first differing byte, or the shorter length when one text is the
    // beginning of the other.
    const auto first_difference = [](const std::string& a, const std::string& b) {
        return std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    };
    const CliRun alone = run("list " + quoted(first));
    EXPECT_EQ(alone.exit_code, 0) << alone.err;
    const std::string alone_expected = printed({""});
    // Compared inside EXPECT_TRUE so that a failure reports an offset and not two texts of over a
    // megabyte each.
    EXPECT_TRUE(alone.out == alone_expected)
        << "differs at byte " << first_difference(alone.out, alone_expected);

    const CliRun both = run("list " + quoted(first) + " " + quoted(second));
    EXPECT_EQ(both.exit_code, 0) << both.err;
    // Both packages hold the same pictures, and each still lists all its rows: repeats are dropped
    // within a package, not across packages.
    const std::string both_expected = printed({first.string(), second.string()});
    EXPECT_TRUE(both.out == both_expected)
        << "differs at byte " << first_difference(both.out, both_expected);
}

}  // namespace
}  // namespace picmove
