// The run report drafted before the save and put in place after it.

#include "engine/report/report_draft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/text/path_text.h"
#include "engine/run_test_support.h"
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

// A run of 300 rows, every fourth failed and the others moved.
std::vector<std::string> row_texts() {
    std::vector<std::string> rows;
    for (int i = 0; i < 300; ++i) {
        rows.push_back("\"http://127.0.0.1/" + std::to_string(i) + ".jpg");
    }
    return rows;
}
std::vector<RowReport> row_reports() {
    std::vector<RowReport> reports;
    for (int i = 0; i < 300; ++i) {
        reports.push_back(
            i % 4 == 0
                ? RowReport{RowOutcome::failed, FailureReason{FailureKind::http_status, "404"}, {}}
                : RowReport{RowOutcome::moved, {}, "/shop/a.jpg"});
    }
    return reports;
}

Result<ReportDraft> draft_of(const RowTexts& rows, const RowReports& reports,
                             const fs::path& file) {
    RunReportText text(rows, reports, 1000);
    return ReportDraft::write(file, text);
}

class ReportDraftTest : public ::testing::Test {
  protected:
    fs::path report() const { return folder_.path() / base::utf8_path("items_搬家报告.csv"); }
    // The files of the folder, a draft by what it stands for.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            const std::string name = base::utf8_of(entry.path().filename());
            found.push_back(name.substr(0, name.find(".saving-")));
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    Result<ReportDraft> draft(const fs::path& file) const { return draft_of(rows_, kept_, file); }

    test::TestFolder folder_;
    const RowTexts rows_{row_texts()};
    const RowReports kept_ = packed(row_reports());
};

// The earlier report stays until the draft is finished, after the save, and then the report is
// the whole text, with the note on an unsaved package in the reasons of the moved rows.
TEST_F(ReportDraftTest, TheReportIsReplacedOnlyWhenTheDraftIsFinished) {
    for (const std::string note : {"", "数据包没有保存，新地址不在数据包中"}) {
        SCOPED_TRACE(note);
        write_file(report(), "earlier");
        {
            const Result<ReportDraft> drafted = draft(report());
            ASSERT_TRUE(drafted) << drafted.reason();
            EXPECT_EQ(read_file(report()), "earlier");
            EXPECT_EQ(names(),
                      (std::vector<std::string>{"items_搬家报告.csv", "items_搬家报告.csv.draft"}));
            ASSERT_TRUE(drafted->finish(note));
        }
        EXPECT_EQ(read_file(report()), run_report_text(rows_, kept_, note));
        EXPECT_EQ(names(), std::vector<std::string>{"items_搬家报告.csv"});
    }
}

// As any report: a read-only report is never replaced, and a disk that fills up while drafting
// or a folder that is not there leave the earlier one; the draft goes in every case.
TEST_F(ReportDraftTest, AReadOnlyReportAMissingFolderOrAFullDiskLeaveTheEarlierReport) {
    write_file(report(), "earlier");
    fs::permissions(report(), fs::perms::owner_read);
    {
        const Result<ReportDraft> drafted = draft(report());
        ASSERT_TRUE(drafted) << drafted.reason();
        const Result<> refused = drafted->finish("");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.reason(),
                  "搬家报告 " + base::utf8_of(report()) + " 是只读文件，没有替换");
    }
    EXPECT_EQ(read_file(report()), "earlier");
    fs::permissions(report(), fs::perms::owner_read | fs::perms::owner_write);

    const fs::path nowhere = folder_.path() / "gone" / base::utf8_path("items_搬家报告.csv");
    const Result<ReportDraft> no_folder = draft(nowhere);
    ASSERT_FALSE(no_folder);
    EXPECT_TRUE(no_folder.reason().starts_with("无法创建搬家报告 " + base::utf8_of(nowhere)))
        << no_folder.reason();
    EXPECT_EQ(names(), std::vector<std::string>{"items_搬家报告.csv"});

    PICMOVE_SKIP_WITHOUT(.full_disk = true);
    const Result<ReportDraft> full = [&] {
        const test::FileSizeLimit limit(4096);
        return draft(report());
    }();
    ASSERT_FALSE(full);
    EXPECT_TRUE(full.reason().starts_with("无法写入搬家报告 " + base::utf8_of(report())))
        << full.reason();
    EXPECT_EQ(read_file(report()), "earlier");
    EXPECT_EQ(names(), std::vector<std::string>{"items_搬家报告.csv"});
}

// Through a symbolic link the report goes into the file the link names, and the link stays.
TEST_F(ReportDraftTest, AReportThatIsALinkIsWrittenThroughIt) {
    PICMOVE_SKIP_WITHOUT(.link = true);
    const fs::path kept = folder_.path() / "kept.csv";
    write_file(kept, "old");
    test::make_symlink(kept, report());
    {
        const Result<ReportDraft> drafted = draft(report());
        ASSERT_TRUE(drafted) << drafted.reason();
        ASSERT_TRUE(drafted->finish(""));
    }
    EXPECT_TRUE(test::is_link(report()));
    EXPECT_EQ(read_file(kept), run_report_text(rows_, kept_));
    EXPECT_EQ(names(), (std::vector<std::string>{"items_搬家报告.csv", "kept.csv"}));
}

// Drafts the report at the path given first, then makes the file named second and waits to be
// killed.
PICMOVE_CHILD_PART(draft_and_wait) {
    const Result<ReportDraft> drafted =
        draft_of(RowTexts(row_texts()), packed(row_reports()), base::utf8_path(arguments.at(0)));
    write_file(base::utf8_path(arguments.at(1)), drafted ? "drafted" : drafted.reason());
    for (int second = 0; second < 60; ++second) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 1;
}

// A process killed after its draft, before its save, leaves the earlier report: the report
// never tells of a save that was not made. The draft it left goes with the next one.
TEST_F(ReportDraftTest, AKillBeforeTheFinishLeavesTheEarlierReportAndTheNextDraftTakesItsDraft) {
    write_file(report(), "earlier");
    const test::TestFolder scratch;
    const fs::path drafted = scratch / "drafted";
    std::optional<test::SpawnedProgram> child =
        test::start_child_part("draft_and_wait", {base::utf8_of(report()), base::utf8_of(drafted)},
                               scratch / "out", scratch / "err");
    ASSERT_TRUE(child.has_value());
    ASSERT_TRUE(test::wait_until([&] { return fs::exists(drafted); }));
    ASSERT_TRUE(child->end(test::Ending::kill));
    ASSERT_TRUE(child->wait().has_value());
    EXPECT_EQ(read_file(drafted), "drafted");
    EXPECT_EQ(read_file(report()), "earlier");
    EXPECT_EQ(names(),
              (std::vector<std::string>{"items_搬家报告.csv", "items_搬家报告.csv.draft"}));

    {
        const Result<ReportDraft> next = draft(report());
        ASSERT_TRUE(next) << next.reason();
        ASSERT_TRUE(next->finish(""));
    }
    EXPECT_EQ(read_file(report()), run_report_text(rows_, kept_));
    EXPECT_EQ(names(), std::vector<std::string>{"items_搬家报告.csv"});
}

}  // namespace
}  // namespace picmove::engine
