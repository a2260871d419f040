/*
 * Exercises the way back from a run report on disk to its lines, in three steps of growing scope.
 * Plain text is first split into CSV records; then a report made by run_report_text from rows and
 * packed outcomes is written to a temporary folder and read back with read_run_report. The last
 * tests decide which files count as a report and what reason a file that cannot be read as one
 * gives. The tests that need files share a fixture whose folder is new for each test, so the file
 * names of one never meet those of another.
 */
#include "engine/report/run_report_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "engine/report/csv_records.h"
#include "engine/report/run_report.h"
#include "engine/run_test_support.h"
#include "support/test_folder.h"

namespace picmove::engine {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// UTF-8 byte-order mark, the six quoted headings and CRLF. It is record 1 of a file that starts
// with it, so a line appended to it is record 2 in the reasons expected below.
constexpr const char* kHeader =
    "\xEF\xBB\xBF\"序号\",\"原地址\",\"来源主机\",\"结果\",\"原因\",\"新地址\"\r\n";

TEST(CsvRecords, QuotedFieldsKeepCommasLineBreaksAndDoubledQuotes) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<CsvRecord> records;
    };
    // A line end closes a record and does not open another, so "a\nb\rc\r\n" gives three records
    // and not four, and a last record without a line end still counts. A comma does open a field:
    // "a,,b," has four, the second and the last of them empty.
    const Case cases[] = {
        {"quoted", "\"a\",\"b\"\r\n\"c\",\"d\"\r\n", {{"a", "b"}, {"c", "d"}}},
        {"doubled quotes and a comma",
         "\"say \"\"hi\"\", then go\",x\n",
         {{"say \"hi\", then go", "x"}}},
        {"line breaks inside quotes",
         "\"one\r\ntwo\nthree\rfour\",\"\"\r\nnext\r\n",
         {{"one\r\ntwo\nthree\rfour", ""}, {"next"}}},
        {"unquoted and empty fields", "a,,b,\nc", {{"a", "", "b", ""}, {"c"}}},
        {"LF and lone CR line ends", "a\nb\rc\r\n", {{"a"}, {"b"}, {"c"}}},
        {"a blank line is a record of one empty field", "a\r\n\r\nb", {{"a"}, {""}, {"b"}}},
        {"nothing", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::vector<CsvRecord>> records = csv_records(c.text);
        ASSERT_TRUE(records) << records.reason();
        EXPECT_EQ(*records, c.records);
    }
}

// The reason counts records from 1. In the first case the quote before b takes in the comma and
// the line break up to the end of the text, so record 2 is named. In the last, the two quotes
// after a stand for one quote character, which leaves the field open.
TEST(CsvRecords, AQuoteThatDoesNotCloseOrTextAfterAClosingQuoteFails) {
    struct Case {
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"\"a\"\r\n\"b,c\r\n", "第 2 条记录的引号没有结束"},
        {"\"a\"b,c\r\n", "第 1 条记录的引号后面还有文字"},
        {"x,\"a\"\"", "第 1 条记录的引号没有结束"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result<std::vector<CsvRecord>> records = csv_records(c.text);
        ASSERT_FALSE(records);
        EXPECT_EQ(records.reason(), c.reason);
    }
}

class ReportReadingTest : public ::testing::Test {
  protected:
    // Puts these bytes under a UTF-8 name in the test's folder and gives back the path, so that a
    // case can make its file right where it is listed.
    fs::path file(const std::string& name, const std::string& bytes) const {
        const fs::path path = folder_ / base::utf8_path(name);
        write_file(path, bytes);
        return path;
    }

    test::TestFolder folder_;
};

// What the run wrote is what the window reads: every field of every line, the quotes, commas,
// line breaks and Chinese in addresses and reasons included.
TEST_F(ReportReadingTest, AReportReadsBackAsTheRunWroteIt) {
    // The first character of a row is a mark and no part of the address, so it is absent from the
    // lines expected below. The third row holds its Chinese character in GBK, yet must come back
    // from the report as UTF-8.
    const std::vector<std::string> rows = {
        "\"http://127.0.0.1/a.jpg?x=1,2",
        "\"http://127.0.0.1/say\"hi\".jpg",
        "\"http://127.0.0.1/" + base::utf8_to_gbk("图") + ".jpg",
        "\"=cmd",
    };
    // Only the first three get an outcome; the fourth stays as constructed and is reported as a
    // row the run did not reach.
    std::vector<RowReport> reports(rows.size());
    reports[0] = {RowOutcome::moved, {}, "/shop/items/a.jpg"};
    reports[1] = {RowOutcome::failed, FailureReason{FailureKind::http_status, "404"}, {}};
    reports[2] = {RowOutcome::failed,
                  FailureReason{FailureKind::local_file, "第一行\r\n第二行，\"引号\""},
                  {}};
    const fs::path report = file(
        "shop_搬家报告.csv", run_report_text(RowTexts(rows), testing::packed(reports), "没有保存"));

    const Result<RunReport> read = read_run_report(report);
    ASSERT_TRUE(read) << read.reason();
    const std::vector<ReportLine> expected = {
        {"1", "http://127.0.0.1/a.jpg?x=1,2", "127.0.0.1", "已转移", "没有保存",
         "/shop/items/a.jpg"},
        {"2", "http://127.0.0.1/say\"hi\".jpg", "127.0.0.1", "失败", "服务器答复 HTTP 404", ""},
        {"3", "http://127.0.0.1/图.jpg", "127.0.0.1", "失败",
         "本地图片文件无法读取（第一行\r\n第二行，\"引号\"）", ""},
        // As written: the apostrophe keeps a spreadsheet from running it.
        {"4", "'=cmd", "", "未处理（已停止）", "", ""},
    };
    EXPECT_EQ(read->lines, expected);
    std::vector<bool> failed;
    for (const ReportLine& line : read->lines) {
        failed.push_back(is_failed_line(line));
    }
    EXPECT_EQ(failed, (std::vector<bool>{false, true, true, false}));
}

// A report is known by its name, numbered or not, and a renamed one, or one a spreadsheet saved
// again without quotes or byte-order mark, by its header; a package is neither.
TEST_F(ReportReadingTest, AReportIsKnownByItsNameOrItsHeader) {
    const std::string line =
        "\"1\",\"http://127.0.0.1/a.jpg\",\"127.0.0.1\",\"失败\",\"x\",\"\"\r\n";
    const std::string package =
        "title,description\r\n\"x\",\"<img src=\"\"http://a/b.jpg\"\">\"\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        bool report;
    };
    // Package bytes under a report's name show that the name alone is enough, and a header under
    // other names that the header alone is. The number must be digits, something must stand before
    // "_搬家报告", the ending must be .csv, and a header with a seventh column does not count.
    const Case cases[] = {
        {"shop_搬家报告.csv", package, true},
        {"shop_搬家报告_2.csv", package, true},
        {"shop_搬家报告_12.csv", std::string(kHeader) + line, true},
        {"renamed.csv", std::string(kHeader) + line, true},
        {"saved again.csv", "序号,原地址,来源主机,结果,原因,新地址\n1,a,b,失败,x,\n", true},
        {"header only.csv", kHeader, true},
        {"shop.csv", package, false},
        {"shop_搬家报告_x.csv", package, false},
        {"_搬家报告.csv", package, false},
        {"shop_搬家报告.txt", package, false},
        {"more columns.csv", "序号,原地址,来源主机,结果,原因,新地址,备注\r\n", false},
        {"empty.csv", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_run_report(file(c.name, c.bytes)), c.report);
    }
    // With no file there is no header to look at, so only the name can decide: the first missing
    // path is refused and the second accepted. A folder is refused even though its name ends in
    // .csv.
    EXPECT_FALSE(is_run_report(folder_ / "missing.csv"));
    EXPECT_TRUE(is_run_report(folder_ / base::utf8_path("missing_搬家报告.csv")));
    fs::create_directory(folder_ / "folder.csv");
    EXPECT_FALSE(is_run_report(folder_ / "folder.csv"));
}

// A report saved again by a spreadsheet reads as well; blank lines are left out. What is no
// report, or no longer one, says why and names the file.
TEST_F(ReportReadingTest, WhatIsNoReportSaysWhy) {
    // The text ends in two line ends, and the second makes a blank record, which csv_records would
    // give as one empty field. It must be dropped here and not refused for having too few fields.
    const Result<RunReport> saved_again = read_run_report(
        file("saved.csv", "序号,原地址,来源主机,结果,原因,新地址\n1,a,b,失败,\"x,y\",\n\n"));
    ASSERT_TRUE(saved_again) << saved_again.reason();
    EXPECT_EQ(saved_again->lines, (std::vector<ReportLine>{{"1", "a", "b", "失败", "x,y", ""}}));

    // Never created: its name passes for a report's, so the failure has to come from reading it.
    const fs::path missing = folder_ / base::utf8_path("gone_搬家报告.csv");
    struct Case {
        const char* name;
        fs::path path;
        // Only the beginning of the reason is compared, so the missing file's case can stop at the
        // open bracket and leave open what is said inside it.
        std::string reason;
    };
    // The names as the reasons give them: the path in the system's form, in UTF-8.
    const auto named = [&](const char* name) {
        return base::utf8_of(folder_.path() / base::utf8_path(name));
    };
    const Case cases[] = {
        {"missing", missing, "无法读取搬家报告 " + named("gone_搬家报告.csv") + "（"},
        {"a package under a report's name",
         file("shop_搬家报告.csv", "title,description\r\n\"x\",\"y\"\r\n"),
         named("shop_搬家报告.csv") + " 不是搬家报告：第一行不是搬家报告的标题"},
        {"a quote that does not close", file("open.csv", std::string(kHeader) + "\"1\",\"a\r\n"),
         "无法读取搬家报告 " + named("open.csv") + "：第 2 条记录的引号没有结束"},
        {"a line of three fields", file("short.csv", std::string(kHeader) + "1,a,b\r\n"),
         "无法读取搬家报告 " + named("short.csv") + "：第 2 条记录有 3 项，搬家报告的每行有 6 项"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<RunReport> read = read_run_report(c.path);
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.reason().starts_with(c.reason)) << read.reason();
    }
}

}  // namespace
}  // namespace picmove::engine
