#include "engine/report/run_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "engine/run_test_support.h"
#include "support/seller_words.h"
#include "support/system/child_part.h"
#include "support/system/file_kinds.h"
#include "support/system/file_size_limit.h"
#include "support/test_folder.h"
#include "support/wait_until.h"

namespace picmove::engine {
namespace {

namespace fs = std::filesystem;
using testing::packed;
using testing::read_file;
using testing::write_file;

// Writes a report of these bytes, given in parts of 64 KiB as a big run's report is.
Result<> write_run_report(const fs::path& file, std::string_view report) {
    constexpr std::size_t kPart = 64 << 10;
    return engine::write_run_report(file, [&] {
        const std::string_view part = report.substr(0, kPart);
        report.remove_prefix(part.size());
        return part;
    });
}

TEST(RunReport, OneQuotedLinePerRowAfterTheByteOrderMarkAndTheHeader) {
    const std::vector<std::string> rows = {
        "\"http://127.0.0.1:8080/a.jpg",
        ">HTTPS://User@Img.127.0.0.1.Test:99/b.png?x=1",
        "#ab12:1:0:|http://127.0.0.1/c.jpg",
        "#cd34:1:0:",
        "\"=HYPERLINK(\"\"http://127.0.0.1/x\"\")",
        "\"http://127.0.0.1/" + base::utf8_to_gbk("图") + ".jpg",
    };
    std::vector<RowReport> reports(rows.size());
    reports[0] = {RowOutcome::moved, {}, "/shop/items/a.jpg"};
    reports[1] = {RowOutcome::failed, FailureReason{FailureKind::http_status, "404"}, {}};
    reports[2] = {RowOutcome::reused, {}, "https://img.127.0.0.1/up.jpg"};
    reports[2].entry_address_asked = true;
    reports[3] = {RowOutcome::failed, FailureReason{FailureKind::local_file, "没有这个文件"}, {}};
    reports[4] = {
        RowOutcome::protected_emptied, FailureReason{FailureKind::protected_picture, {}}, {}};
    EXPECT_EQ(
        run_report_text(RowTexts(rows), packed(reports)),
        "\xEF\xBB\xBF\"序号\",\"原地址\",\"来源主机\",\"结果\",\"原因\",\"新地址\"\r\n"
        "\"1\",\"http://127.0.0.1:8080/a.jpg\",\"127.0.0.1:8080\",\"已转移\",\"\","
        "\"/shop/items/a.jpg\"\r\n"
        "\"2\",\"HTTPS://User@Img.127.0.0.1.Test:99/b.png?x=1\",\"img.127.0.0.1.test:99\","
        "\"失败\",\"服务器答复 HTTP 404\",\"\"\r\n"
        "\"3\",\"ab12:1:0:|http://127.0.0.1/c.jpg\",\"127.0.0.1\",\"已用以前上传的图片\",\"\","
        "\"https://img.127.0.0.1/up.jpg\"\r\n"
        "\"4\",\"cd34:1:0:\",\"本地图片\",\"失败\",\"本地图片文件无法读取（没有这个文件）\","
        "\"\"\r\n"
        // A spreadsheet would run the address as a formula without the apostrophe.
        "\"5\",\"'=HYPERLINK(\"\"\"\"http://127.0.0.1/x\"\"\"\")\",\"127.0.0.1\",\"有保护已置空\","
        "\"图片有保护\",\"\"\r\n"
        // A row the run did not reach before its stop.
        "\"6\",\"http://127.0.0.1/图.jpg\",\"127.0.0.1\",\"未处理（已停止）\",\"\",\"\"\r\n");
}

// A big run's report goes to its file a part at a time: the parts are whole lines, and joined
// they are the report that one part would give. The note on an unsaved package goes in where
// the lines said, also into the lines read back in parts that cut them anywhere.
TEST(RunReport, ItsPartsAreWholeLinesThatJoinToTheWholeReport) {
    std::vector<std::string> rows;
    std::vector<RowReport> reports;
    for (int i = 0; i < 50; ++i) {
        rows.push_back("\"http://127.0.0.1/" + std::string(static_cast<std::size_t>(i), 'a') +
                       ".jpg");
        reports.push_back(i % 3 == 0 ? RowReport{RowOutcome::moved, {}, "/shop/items/a.jpg"}
                                     : RowReport{RowOutcome::failed,
                                                 FailureReason{FailureKind::http_status, "404"},
                                                 {}});
    }
    // The last row was not reached: it has no report.
    rows.push_back("\"http://127.0.0.1/last.jpg");
    const std::string note = "数据包没有保存，新地址不在数据包中";
    const RowTexts texts(rows);
    const std::string whole = run_report_text(texts, packed(reports), note);
    ASSERT_TRUE(
        whole.ends_with("\"51\",\"http://127.0.0.1/last.jpg\",\"127.0.0.1\","
                        "\"未处理（已停止）\",\"\",\"\"\r\n"));
    for (const std::size_t part_size : {std::size_t{1}, std::size_t{100}, std::size_t{1000}}) {
        SCOPED_TRACE(part_size);
        const RowReports kept = packed(reports);
        RunReportText text(texts, kept, part_size);
        std::string lines;
        for (std::string_view part = text.next_part(); !part.empty(); part = text.next_part()) {
            ASSERT_TRUE(part.ends_with("\r\n")) << part;
            // A part ends with the line that takes it to its size.
            const std::size_t last_line_after = part.rfind("\r\n", part.size() - 3);
            EXPECT_LT(last_line_after == part.npos ? 0 : last_line_after + 2, part_size) << part;
            lines += part;
        }
        EXPECT_EQ(lines, run_report_text(texts, kept));
        const std::vector<NotePlace> places = text.take_note_places();
        for (const std::size_t read_size : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            SCOPED_TRACE(read_size);
            std::string_view rest = lines;
            NotedReportText noted(
                [&] {
                    const std::string_view read = rest.substr(0, read_size);
                    rest.remove_prefix(read.size());
                    return read;
                },
                places, note);
            std::string joined;
            for (std::string_view part = noted.next_part(); !part.empty();
                 part = noted.next_part()) {
                joined += part;
            }
            EXPECT_EQ(joined, whole);
        }
    }
}

// The host a picture came from, as the report and the table by host name it: two servers of one
// machine stay apart by their ports, and a local picture row names the host after its "|" only
// when the run went there for its picture.
TEST(RunReport, TheSourceHostKeepsThePortAndNamesWhereALocalPictureCameFrom) {
    struct Case {
        std::string row;
        bool entry_address_asked;
        std::string host;
    };
    const Case cases[] = {
        {"\"http://127.0.0.1:28611/a.jpg", false, "127.0.0.1:28611"},
        {"\"http://127.0.0.1:28613/a.jpg", false, "127.0.0.1:28613"},
        {">HTTP://Shop.Example.COM/a.jpg?x=1", false, "shop.example.com"},
        {"(//Seller:Word@IMG.Example:8080\\a.jpg", false, "img.example:8080"},
        {"\"https://[::1]:8443/a.jpg", false, "[::1]:8443"},
        {"\"/local/a.jpg", false, ""},
        {"#ab12:1:0:|http://127.0.0.1:28611/x.jpg", false, "本地图片"},
        {"#ab12:1:0:|http://127.0.0.1:28611/x.jpg", true, "127.0.0.1:28611"},
        {"#ab12:1:0:|", false, "本地图片"},
        {"#ab12:1:0:|", true, "本地图片"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(source_host(c.row, c.entry_address_asked), c.host);
    }
}

// The reason of a moved row tells the seller where its new address is when the package does not
// hold it: in the file a package changed meanwhile left beside it, or nowhere after a save that
// failed or a stop without one. Rows the run did not move keep their own reasons.
TEST(RunReport, MovedRowsOfAPackageNotSavedSayWhereTheirNewAddressIs) {
    const std::vector<std::string> rows = {"\"http://127.0.0.1/a.jpg", "\"http://127.0.0.1/b.jpg",
                                           "\"http://127.0.0.1/c.jpg", "\"http://127.0.0.1/d.jpg"};
    std::vector<RowReport> reports(rows.size());
    reports[0] = {RowOutcome::moved, {}, "/shop/items/a.jpg"};
    reports[1] = {RowOutcome::uploaded, FailureReason{FailureKind::no_answer, "保护检查没有答复"},
                  "https://img.127.0.0.1/b.jpg"};
    reports[2] = {RowOutcome::failed, FailureReason{FailureKind::http_status, "404"}, {}};
    SaveResult set_aside = Failure{"数据包 /shop/items.csv 在处理期间被改动过"};
    set_aside.set_aside = "/shop/items.csv.moved-20260102-090507";
    struct Case {
        const char* name;
        std::optional<SaveResult> save;
        std::string note;
    };
    const std::string not_saved = "数据包没有保存，新地址不在数据包中";
    const Case cases[] = {
        {"saved", SaveResult(SavedPackage{}), ""},
        {"set aside", set_aside,
         "数据包在处理期间被改动过，没有保存；新地址在另存的文件 "
         "/shop/items.csv.moved-20260102-090507 中"},
        {"save failed", SaveResult(Failure{"数据包 /shop/items.csv 是只读文件，已保持原样"}),
         not_saved},
        {"stopped without saving", std::nullopt, not_saved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string note = unsaved_addresses_note(c.save);
        EXPECT_EQ(note, c.note);
        const std::string after_reason = c.note.empty() ? "" : "；" + c.note;
        EXPECT_EQ(run_report_text(RowTexts(rows), packed(reports), note),
                  "\xEF\xBB\xBF\"序号\",\"原地址\",\"来源主机\",\"结果\",\"原因\",\"新地址\"\r\n"
                  "\"1\",\"http://127.0.0.1/a.jpg\",\"127.0.0.1\",\"已转移\",\"" +
                      c.note +
                      "\",\"/shop/items/a.jpg\"\r\n"
                      "\"2\",\"http://127.0.0.1/b.jpg\",\"127.0.0.1\",\"已上传\",\"没有得到答复（"
                      "保护检查没有答复）" +
                      after_reason +
                      "\",\"https://img.127.0.0.1/b.jpg\"\r\n"
                      "\"3\",\"http://127.0.0.1/c.jpg\",\"127.0.0.1\",\"失败\",\"服务器答复 HTTP "
                      "404\",\"\"\r\n"
                      "\"4\",\"http://127.0.0.1/d.jpg\",\"127.0.0.1\",\"未处理（已停止）\",\"\","
                      "\"\"\r\n");
    }
}

class ReportFileTest : public ::testing::Test {
  protected:
    fs::path report() const { return folder_.path() / base::utf8_path("items_搬家报告.csv"); }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            found.push_back(base::utf8_of(entry.path().filename()));
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    test::TestFolder folder_;
};

TEST_F(ReportFileTest, ItsPathFollowsThePackageName) {
    package::PackagePlace place;
    place.file = folder_.path() / "items.csv";
    place.directory = base::utf8_of(folder_.path()) + "/";
    place.base_name = "items";
    EXPECT_EQ(run_report_path(place), report());
}

TEST_F(ReportFileTest, AnEarlierReportIsReplacedWholeAndALinkStaysALink) {
    write_file(report(), "earlier report, longer than the new one");
    ASSERT_TRUE(write_run_report(report(), "new"));
    EXPECT_EQ(read_file(report()), "new");

    const fs::path kept = folder_.path() / "kept.csv";
    write_file(kept, "old");
    PICMOVE_SKIP_WITHOUT(.link = true);
    fs::remove(report());
    test::make_symlink(kept, report());
    ASSERT_TRUE(write_run_report(report(), "through the link"));
    EXPECT_TRUE(test::is_link(report()));
    EXPECT_EQ(read_file(kept), "through the link");
    EXPECT_EQ(names(), (std::vector<std::string>{"items_搬家报告.csv", "kept.csv"}));
}

TEST_F(ReportFileTest, AReadOnlyReportOrAFullDiskLeavesTheEarlierReportAndSaysWhy) {
    write_file(report(), "earlier");
    fs::permissions(report(), fs::perms::owner_read);
    const Result<> read_only = write_run_report(report(), "new");
    ASSERT_FALSE(read_only);
    EXPECT_NE(read_only.reason().find("只读"), std::string::npos) << read_only.reason();
    EXPECT_EQ(read_file(report()), "earlier");

    fs::permissions(report(), fs::perms::owner_read | fs::perms::owner_write);
    PICMOVE_SKIP_WITHOUT(.full_disk = true);
    const Result<> full = [&] {
        const test::FileSizeLimit limit(1024);
        return write_run_report(report(), std::string(4096, 'x'));
    }();
    ASSERT_FALSE(full);
    EXPECT_TRUE(full.reason().starts_with("无法写入搬家报告 " + base::utf8_of(report())))
        << full.reason();
    EXPECT_EQ(read_file(report()), "earlier");
    EXPECT_EQ(names(), std::vector<std::string>{"items_搬家报告.csv"});
}

// A disk that fills up when the first parts of a report are written leaves the earlier report.
TEST_F(ReportFileTest, ADiskFullAfterTheFirstPartsLeavesTheEarlierReport) {
    PICMOVE_SKIP_WITHOUT(.full_disk = true);
    write_file(report(), "earlier");
    const RowTexts rows(std::vector<std::string>(200, "\"http://127.0.0.1/a.jpg"));
    const RowReports reports(rows.size());
    RunReportText parts_of(rows, reports, 100);
    int parts = 0;
    const Result<> full = [&] {
        const test::FileSizeLimit limit(1024);
        return engine::write_run_report(report(), [&] {
            ++parts;
            return parts_of.next_part();
        });
    }();
    ASSERT_FALSE(full);
    EXPECT_GT(parts, 3);
    EXPECT_TRUE(full.reason().starts_with("无法写入搬家报告 " + base::utf8_of(report())))
        << full.reason();
    EXPECT_EQ(read_file(report()), "earlier");
    EXPECT_EQ(names(), std::vector<std::string>{"items_搬家报告.csv"});
}

// What stands in the report's way is said in the seller's words, after the report's name.
TEST_F(ReportFileTest, AReportThatCannotBeWrittenSaysWhyInChinese) {
    const fs::path in_the_way = folder_.path() / "in_the_way";
    write_file(in_the_way, "a file where a folder should be");
    fs::create_directory(report());
    const fs::path under_a_file = in_the_way / base::utf8_path("items_搬家报告.csv");
    const std::pair<fs::path, std::string> cases[] = {
        {report(), "无法写入搬家报告 " + base::utf8_of(report()) + "（是文件夹，不是文件）"},
        {under_a_file,
         "无法创建搬家报告 " + base::utf8_of(under_a_file) + "（路径中有一段不是文件夹）"},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        const Result<> written = write_run_report(file, "new");
        ASSERT_FALSE(written);
        EXPECT_EQ(written.reason(), reason);
        EXPECT_EQ(test::english_word(written.reason(), {base::utf8_of(file)}), "");
    }
    EXPECT_TRUE(fs::is_directory(report()));
    EXPECT_EQ(names(), (std::vector<std::string>{"in_the_way", "items_搬家报告.csv"}));
}

// Writes the report named first over and over, 300000 b's and 200000 a's in turn, and adds a
// byte to the file named second after each write, until it is killed.
PICMOVE_CHILD_PART(write_reports_in_turns) {
    const fs::path report = base::utf8_path(arguments.at(0));
    std::ofstream written(base::utf8_path(arguments.at(1)), std::ios::binary);
    const std::string first(200000, 'a');
    const std::string second(300000, 'b');
    for (int i = 0; i < 10000; ++i) {
        static_cast<void>(write_run_report(report, i % 2 == 0 ? second : first));
        written << 'w' << std::flush;
    }
    return 0;
}

// A process killed at any moment of writing leaves the earlier report or the new one, whole; what
// it left under a temporary name goes at the next write.
TEST_F(ReportFileTest, AKillWhileWritingLeavesOneWholeReport) {
    const std::string first(200000, 'a');
    const std::string second(300000, 'b');
    ASSERT_TRUE(write_run_report(report(), first));
    const test::TestFolder scratch;
    for (int kill_after : {0, 3, 7}) {
        const fs::path written = scratch / ("written-" + std::to_string(kill_after));
        std::optional<test::SpawnedProgram> child = test::start_child_part(
            "write_reports_in_turns", {base::utf8_of(report()), base::utf8_of(written)},
            scratch / "out", scratch / "err");
        ASSERT_TRUE(child.has_value());
        ASSERT_TRUE(test::wait_until([&] {
            std::error_code missing;
            return kill_after == 0 ||
                   fs::file_size(written, missing) >= static_cast<std::uintmax_t>(kill_after);
        }));
        ASSERT_TRUE(child->end(test::Ending::kill));
        ASSERT_TRUE(child->wait().has_value());
        const std::string left = read_file(report());
        EXPECT_TRUE(left == first || left == second) << "after " << kill_after;
    }
    ASSERT_TRUE(write_run_report(report(), "last"));
    EXPECT_EQ(names(), std::vector<std::string>{"items_搬家报告.csv"});
}

}  // namespace
}  // namespace picmove::engine
