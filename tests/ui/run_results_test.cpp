// What the window shows of a run's results: the reason beside each row that failed, in the
// failure colour, replaced by the next run's; and the run report the completion window shows.

#include <QAbstractItemModel>
#include <QColor>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <string>
#include <vector>

#include "engine/report/run_report_reading.h"
#include "tests/ui/fake_desktop.h"
#include "tests/ui/run_window_test_base.h"
#include "ui/widgets/controls.h"
#include "ui/windows/completion_window.h"

namespace picmove::ui {
namespace {

using testing::control;
using testing::picture;
using testing::RunWindowTest;

class RunResultsTest : public RunWindowTest {
  protected:
    // Empty: a body of bytes of no known kind would be stored as a picture of unknown type.
    static test::ScriptedAnswer status(int code) {
        test::ScriptedAnswer answer;
        answer.status = code;
        return answer;
    }

    // The "失败原因" column, row by row.
    std::vector<std::string> reasons() {
        std::vector<std::string> texts;
        const QAbstractItemModel* model = list().model();
        for (int i = 0; i < model->rowCount(); ++i) {
            texts.push_back(model->index(i, 1).data().toString().toStdString());
        }
        return texts;
    }

    bool in_failure_colour(int row) {
        const QAbstractItemModel* model = list().model();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->index(row, column).data(Qt::ForegroundRole).value<QColor>() !=
                failure_colour()) {
                return false;
            }
        }
        return true;
    }

    // The report windows that show.
    static std::vector<QWidget*> report_windows() {
        std::vector<QWidget*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("reportWindow") && widget->isVisible()) {
                shown.push_back(widget);
            }
        }
        return shown;
    }

    void run_to_end() {
        button("开始")->click();
        ASSERT_TRUE(wait_for_end());
        delete testing::top_level("completionWindow");
    }
};

TEST_F(RunResultsTest, FailedRowsShowTheirReasonUntilTheNextRunSaysOtherwise) {
    test::ScriptedAnswer page;
    page.headers = {{"Content-Type", "text/html"}};
    page.body = "<!DOCTYPE html><html><body>blocked</body></html>";
    server->script("/page.jpg", {page});
    server->script("/flaky.jpg", {status(500)});
    ASSERT_EQ(list_package({"/a.jpg", "/missing.jpg", "/page.jpg", "/flaky.jpg"}), 4);
    EXPECT_EQ(list().model()->headerData(1, Qt::Horizontal).toString().toStdString(), "失败原因");
    EXPECT_EQ(reasons(), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_FALSE(in_failure_colour(0));

    run_to_end();
    EXPECT_EQ(rows(),
              (std::vector<std::string>{row("/missing.jpg"), row("/page.jpg"), row("/flaky.jpg")}));
    EXPECT_EQ(reasons(), (std::vector<std::string>{"服务器答复 HTTP 404", "得到的不是图片：网页",
                                                   "服务器答复 HTTP 500"}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(in_failure_colour(i)) << i;
    }
    // The reasons are in sight without scrolling: the address column gives them room.
    const QHeaderView* header = list().header();
    EXPECT_LE(header->sectionPosition(1) + header->sectionSize(1) - 40, list().viewport()->width());
    // The reason also shows over the address, where the seller looks.
    EXPECT_EQ(list().model()->index(0, 0).data(Qt::ToolTipRole).toString().toStdString(),
              "服务器答复 HTTP 404");

    // Sorting stays by position: the list cannot be sorted by its columns.
    EXPECT_FALSE(list().isSortingEnabled());

    server->script("/page.jpg", {status(403)});
    server->script("/flaky.jpg", {picture()});
    run_to_end();
    EXPECT_EQ(rows(), (std::vector<std::string>{row("/missing.jpg"), row("/page.jpg")}));
    EXPECT_EQ(reasons(), (std::vector<std::string>{"服务器答复 HTTP 404", "服务器答复 HTTP 403"}));

    // A row excluded takes its reason along; the rows below keep theirs.
    list().select_row(0);
    button("按钮6")->click();
    EXPECT_EQ(reasons(), std::vector<std::string>{"服务器答复 HTTP 403"});

    // A package listed anew has no failures yet, and its addresses the list's whole width.
    ASSERT_EQ(list_package({"/page.jpg"}), 1);
    EXPECT_EQ(reasons(), std::vector<std::string>{""});
    EXPECT_EQ(list().columnWidth(0), 560);
    EXPECT_FALSE(in_failure_colour(0));
}

// A stop without saving: the rows the run did not reach have no reason, the one that failed has.
TEST_F(RunResultsTest, AStoppedRunGivesReasonsOnlyToTheRowsThatFailed) {
    server->script("/held.jpg", {testing::held_picture()});
    ASSERT_EQ(list_package({"/missing.jpg", "/held.jpg"}), 2);
    button("开始")->click();
    ASSERT_TRUE(testing::wait_for(
        [&] { return server->requests().size() >= 2 && log_count("服务器答复 HTTP 404") > 0; }));
    messages.answers = {UserMessages::Answer::no};
    button("停止按钮")->click();
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(reasons(), (std::vector<std::string>{"服务器答复 HTTP 404", ""}));
    EXPECT_TRUE(in_failure_colour(0));
    EXPECT_FALSE(in_failure_colour(1));
}

// "查看报告" shows the run's report in the program's own window, brought forward on the next
// click; nothing goes to the desktop, whose program for CSV files may be picmove itself. Where the
// report could not be written, the seller reads why.
TEST_F(RunResultsTest, TheCompletionWindowShowsTheRunReport) {
    const QString report = dir.filePath(QStringLiteral("shop_搬家报告.csv"));
    testing::FakeDesktop desktop;
    for (const bool report_blocked : {false, true}) {  // a folder where the report would go
        SCOPED_TRACE(report_blocked);
        QFile::remove(report);
        ASSERT_TRUE(!report_blocked || QDir(dir.path()).mkdir(report));
        ASSERT_EQ(list_package({"/a.jpg", "/missing.jpg"}), 2);
        messages.shown.clear();
        button("开始")->click();
        ASSERT_TRUE(wait_for_end());
        auto* completion = qobject_cast<CompletionWindow*>(testing::top_level("completionWindow"));
        ASSERT_NE(completion, nullptr);
        auto* open = control<QPushButton>(completion, "查看报告");
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(open->isVisible());
        EXPECT_TRUE(open->isEnabled());
        // The defined controls stay where they are; the window grows under them.
        EXPECT_EQ(control<QWidget>(completion, "按钮1")->geometry(), QRect(234, 141, 80, 24));
        EXPECT_GE(completion->height(), open->geometry().bottom());
        EXPECT_FALSE(open->geometry().intersects(completion->ok_button()->geometry()));
        EXPECT_EQ(messages.shown, std::vector<testing::Message>{});

        open->click();
        if (!report_blocked) {
            open->click();
        }
        const std::vector<QWidget*> shown = report_windows();
        if (report_blocked) {
            EXPECT_TRUE(shown.empty());
            ASSERT_EQ(messages.shown.size(), 1U);
            EXPECT_EQ(messages.shown[0].caption, "提示");
            EXPECT_TRUE(messages.shown[0].text.starts_with(kReportNotWritten))
                << messages.shown[0].text;
        } else {
            ASSERT_EQ(shown.size(), 1U);
            EXPECT_EQ(shown.front()->windowTitle(), QStringLiteral("搬家报告 - shop_搬家报告.csv"));
            const QAbstractItemModel* lines =
                control<QTableView>(shown.front(), "reportTable")->model();
            ASSERT_EQ(lines->rowCount(), 2);
            EXPECT_EQ(lines->index(0, engine::report_column::address).data().toString(),
                      QString::fromStdString(server->url("/a.jpg")));
            EXPECT_EQ(lines->index(1, engine::report_column::reason).data().toString(),
                      QStringLiteral("服务器答复 HTTP 404"));
            EXPECT_TRUE(messages.shown.empty());
            delete shown.front();
        }
        delete completion;
        QDir(dir.path()).rmdir(report);
    }
    EXPECT_TRUE(desktop.calls().empty());
}

}  // namespace
}  // namespace picmove::ui
