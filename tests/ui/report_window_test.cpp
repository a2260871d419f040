// The report window: a run report as a table that sorts by its columns and narrows to the pictures
// that failed, read only, with a button that opens the report's folder.

#include "ui/windows/report_window.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/report/run_report.h"
#include "engine/report/run_report_reading.h"
#include "tests/ui/fake_desktop.h"
#include "tests/ui/ui_test_support.h"
#include "ui/bridge/desktop_opener.h"

namespace picmove::ui {
namespace {

using testing::control;
using testing::FakeDesktop;

// Each test calls open_report() first: it writes a real file, reads it back and hands the result
// to the window. The helpers table(), column() and click_heading() look into that window, so they
// need it to exist.
class ReportWindowTest : public ::testing::Test {
  protected:
    // A report of eleven rows from three hosts; four failed, one of them with a reason of two
    // lines.
    std::filesystem::path write_report() const {
        std::vector<std::string> rows;
        const engine::FailureReason not_found{engine::FailureKind::http_status, "404"};
        const engine::FailureReason refused{engine::FailureKind::http_status, "403"};
        const engine::FailureReason two_lines{engine::FailureKind::local_file, "第一行\r\n第二行"};
        // The picture names follow the report numbers, so the expected orders below can be checked
        // against this table: 2, 4, 9 and 10 failed. Number 6 was not reached and does not count
        // as failed.
        const struct {
            const char* address;
            engine::RowReport report;
        } lines[] = {
            {"\"http://b.127.0.0.1/1.jpg", {engine::RowOutcome::moved, {}, "/shop/1.jpg"}},
            {"\"http://a.127.0.0.1/2.jpg", {engine::RowOutcome::failed, not_found, {}}},
            {"\"http://c.127.0.0.1/3.jpg", {engine::RowOutcome::moved, {}, "/shop/3.jpg"}},
            {"\"http://a.127.0.0.1/4.jpg", {engine::RowOutcome::failed, refused, {}}},
            {"\"http://b.127.0.0.1/5.jpg", {engine::RowOutcome::moved, {}, "/shop/5.jpg"}},
            {"\"http://c.127.0.0.1/6.jpg", {engine::RowOutcome::not_reached, {}, {}}},
            {"\"http://b.127.0.0.1/7.jpg", {engine::RowOutcome::moved, {}, "/shop/7.jpg"}},
            {"\"http://a.127.0.0.1/8.jpg", {engine::RowOutcome::moved, {}, "/shop/8.jpg"}},
            {"\"http://c.127.0.0.1/9.jpg", {engine::RowOutcome::failed, two_lines, {}}},
            {"\"http://b.127.0.0.1/10.jpg", {engine::RowOutcome::failed, not_found, {}}},
            {"\"http://a.127.0.0.1/11.jpg", {engine::RowOutcome::moved, {}, "/shop/11.jpg"}},
        };
        engine::RowReports reports(std::size(lines));
        for (const auto& line : lines) {
            // rows.size() is still the index of this line because its address is added afterwards:
            // the first line is kept at 0. With the two steps swapped, the last would be kept at
            // 11, past the eleven places reserved.
            reports.keep(rows.size(), line.report);
            rows.emplace_back(line.address);
        }
        const std::filesystem::path file = std::filesystem::path(
            dir.filePath(QStringLiteral("shop_搬家报告.csv")).toStdU16String());
        // Binary keeps the line break inside the two-line reason as written. The stream is a
        // temporary, so the file is flushed and closed at the end of this statement, before
        // open_report() reads it.
        std::ofstream(file, std::ios::binary)
            << engine::run_report_text(engine::RowTexts(rows), reports);
        return file;
    }

    // A window showing the report, as the main window opens it.
    ReportWindow& open_report() {
        const std::filesystem::path file = write_report();
        const Result<engine::RunReport> report = engine::read_run_report(file);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed read is only
        // recorded here and the code goes on to use the report.
        EXPECT_TRUE(report) << report.reason();
        window = std::make_unique<ReportWindow>(file, opener);
        window->show_report(*report);
        window->show();
        return *window;
    }

    // The texts of one column, top to bottom, as the table shows them.
    std::vector<std::string> column(std::size_t which) const {
        // The view's own model is asked, so the texts come in the order and number that sorting
        // and filtering leave, not in the order of the file.
        const QAbstractItemModel* model = table()->model();
        std::vector<std::string> texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            texts.push_back(
                model->index(row, static_cast<int>(which)).data().toString().toStdString());
        }
        return texts;
    }

    QTableView* table() const { return control<QTableView>(window.get(), "reportTable"); }

    // As the seller clicks the column's heading.
    void click_heading(std::size_t which) const {
        QHeaderView* header = table()->horizontalHeader();
        const int section = static_cast<int>(which);
        // Mouse events of a header go to its viewport. Ten pixels past the section's left edge
        // keeps the click off the border, where a press would start resizing the column.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 10, 5));
    }

    // Members are destroyed in reverse order: the window goes before the opener it was given, the
    // opener before the messages it reports to, and the folder last.
    QTemporaryDir dir;
    testing::RecordingMessages messages;
    DesktopOpener opener{messages};
    std::unique_ptr<ReportWindow> window;
};

namespace column = engine::report_column;

// The steps build on one another: each click sorts what the earlier ones left, so moving one
// changes the orders expected after it.
TEST_F(ReportWindowTest, TheReportSortsByItsColumnsAndNarrowsToTheFailures) {
    ReportWindow& shown = open_report();
    EXPECT_EQ(shown.objectName(), QStringLiteral("reportWindow"));
    EXPECT_EQ(shown.windowTitle(), QStringLiteral("搬家报告 - shop_搬家报告.csv"));
    std::vector<std::string> headings;
    for (int section = 0; section < table()->model()->columnCount(); ++section) {
        headings.push_back(
            table()->model()->headerData(section, Qt::Horizontal).toString().toStdString());
    }
    EXPECT_EQ(headings,
              (std::vector<std::string>{"序号", "原地址", "来源主机", "结果", "原因", "新地址"}));
    EXPECT_EQ(control<QLabel>(&shown, "reportSummary")->text(),
              QStringLiteral("共 11 个图片地址，其中失败 4 个"));
    // By number, as a number.
    EXPECT_EQ(column(column::number),
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
    // A reason of two lines shows on one, and whole in its tip.
    EXPECT_EQ(column(column::reason)[8], "本地图片文件无法读取（第一行 第二行）");
    EXPECT_EQ(table()->model()->index(8, column::reason).data(Qt::ToolTipRole).toString(),
              QStringLiteral("本地图片文件无法读取（第一行\r\n第二行）"));

    click_heading(column::result);
    const std::vector<std::string> results = column(column::result);
    // Sorted alone would also hold for a column of equal texts; the count shows that the four
    // failures are still there.
    EXPECT_TRUE(std::ranges::is_sorted(results));
    EXPECT_EQ(std::ranges::count(results, "失败"), 4);
    click_heading(column::host);
    EXPECT_EQ(column(column::host),
              (std::vector<std::string>{"a.127.0.0.1", "a.127.0.0.1", "a.127.0.0.1", "a.127.0.0.1",
                                        "b.127.0.0.1", "b.127.0.0.1", "b.127.0.0.1", "b.127.0.0.1",
                                        "c.127.0.0.1", "c.127.0.0.1", "c.127.0.0.1"}));

    // The failed rows alone, in the order chosen; sorting goes on among them.
    auto* only_failed = control<QCheckBox>(&shown, "onlyFailed");
    EXPECT_EQ(only_failed->text(), QStringLiteral("只看失败的图片"));
    only_failed->click();
    // The order by host still holds: 2 and 4 are from host a, 10 from b and 9 from c.
    EXPECT_EQ(column(column::number), (std::vector<std::string>{"2", "4", "10", "9"}));
    EXPECT_EQ(column(column::result), std::vector<std::string>(4, "失败"));
    click_heading(column::reason);
    EXPECT_EQ(column(column::number), (std::vector<std::string>{"4", "2", "10", "9"}));
    click_heading(column::reason);
    // Descending is not the ascending list reversed, which would be 9, 10, 2, 4. Rows 2 and 10
    // share the reason 404 and keep their order among themselves.
    EXPECT_EQ(column(column::number), (std::vector<std::string>{"9", "2", "10", "4"}));
    only_failed->click();
    EXPECT_EQ(table()->model()->rowCount(), 11);

    // Read only: a double click and typing change nothing.
    const QModelIndex cell = table()->model()->index(0, column::address);
    const QString before = cell.data().toString();
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, table()->visualRect(cell).center());
    QTest::keyClicks(table()->viewport(), QStringLiteral("x"));
    // An editor opened by the double click would be a line edit inside the table, so finding none
    // shows that editing never began.
    EXPECT_EQ(table()->findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(cell.data().toString(), before);
}

// The folder opens with the desktop's program; where there is none the seller reads so.
TEST_F(ReportWindowTest, TheFolderButtonOpensTheReportsFolder) {
    ReportWindow& shown = open_report();
    auto* open_folder = control<QPushButton>(&shown, "openReportFolder");
    EXPECT_EQ(open_folder->text(), QStringLiteral("打开报告所在文件夹"));
    for (const int exit_code : {0, 3}) {
        SCOPED_TRACE(exit_code);
        messages.shown.clear();
        // A new fake for each pass starts with no recorded calls, so exactly one call is expected
        // below both times.
        FakeDesktop desktop(exit_code);
        // The spy is connected before the click. wait() returns true only for a signal that
        // arrives while it waits, so the test relies on the answer coming later from the event
        // loop.
        QSignalSpy answered(&opener, &DesktopOpener::answered);
        open_folder->click();
        ASSERT_TRUE(answered.wait(10000));
        EXPECT_EQ(desktop.calls(), std::vector<QStringList>{{dir.path()}});
        if (exit_code == 0) {
            EXPECT_TRUE(messages.shown.empty());
        } else {
            // The message names the folder with the platform's own separators, while the call
            // above receives the path as Qt writes it.
            EXPECT_EQ(
                messages.shown,
                (std::vector<testing::Message>{
                    {"提示", "无法打开 " + QDir::toNativeSeparators(dir.path()).toStdString() +
                                 "：没有可以打开它的程序"}}));
        }
    }
}

}  // namespace
}  // namespace picmove::ui
