// Runs started from the window: the run buttons, the stop question and its three answers, finished
// rows selected in the list, the completion window and the status bar, against pictures served
// from 127.0.0.1.

#include "ui/windows/run_controls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <deque>
#include <optional>

#include "base/text/encoding.h"
#include "config/moving_options.h"
#include "engine/report/completion_texts.h"
#include "engine/run/local_store.h"
#include "engine/run/processing_run.h"
#include "net/network.h"
#include "support/recording_server.h"
#include "tests/ui/run_window_test_base.h"
#include "tests/ui/ui_test_support.h"
#include "ui/skin/skin.h"
#include "ui/widgets/address_list_view.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/main_window.h"

namespace picmove::ui {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testing::control;
using testing::held_picture;
using testing::Message;
using testing::picture;
using testing::RunWindowTest;
using testing::wait_for;

const Message kStopQuestion{"是否将已完成的工作保存！",
                            "点< 是 >---中止并保存已完成的工作！\r\n\r\n点< 否 >---直接中止！"
                            "\r\n\r\n点<取消>---不中止返回继续处理！"};

TEST_F(RunWindowTest, ACompletedRunFillsTheCompletionWindowAndLeavesTheFailedRows) {
    ASSERT_EQ(list_package({"/a.jpg", "/missing.jpg", "/slow.jpg", "/b.jpg"}), 4);
    button("开始")->click();
    expect_controls(true);
    ASSERT_TRUE(wait_for_end());

    EXPECT_EQ(completion_figures(),
              (std::vector<std::string>{
                  "下载总数： 4", "成功下载： 3", "下载失败： 1",
                  "按搬家配置，下载失败的图片仍留在列表中，请再点开始处理进行重试！"}));
    EXPECT_FALSE(testing::top_level("completionWindow")->isModal());
    EXPECT_EQ(rows(), std::vector<std::string>{row("/missing.jpg")});
    EXPECT_EQ(control<QLabel>(&window, "透明标签4")->text(), QStringLiteral("1"));
    expect_controls(false);
    EXPECT_TRUE(control<QLabel>(&window, "runProgress")
                    ->text()
                    .startsWith(QStringLiteral("完成 3 / 4 张，失败 1 张")));
    EXPECT_EQ(log_count(" 处理完成！成功： 3 失败：1 正在保存文件..."), 1);
    EXPECT_EQ(log_count("  文件保存成功！"), 1);
    const std::string saved = package_on_disk();
    EXPECT_EQ(saved.find(server->url("/a.jpg")), std::string::npos);
    EXPECT_NE(saved.find("'FILE:///"), std::string::npos);
    EXPECT_NE(saved.find(server->url("/missing.jpg")), std::string::npos);
    // The next run works on the saved text, with only the row that is left.
    EXPECT_EQ(window.collect_page()->package().text, saved);
    delete testing::top_level("completionWindow");
    button("开始")->click();
    EXPECT_TRUE(window.collect_page()->run_controls().running());
    ASSERT_TRUE(wait_for_end());
    // Its one row failed again: the package holds the run's result already, and no line says
    // that it was saved.
    EXPECT_EQ(log_count("  数据包没有改动，不必重写"), 1);
    EXPECT_EQ(log_count("  文件保存成功！"), 1);
}

// A package the seller adds to while the run goes on is left as it is: the run's result goes
// beside it, the window says where in the box of a failed save, and every row stays for the next
// run, which first asks for the package to be listed again.
TEST_F(RunWindowTest, APackageChangedDuringTheRunIsLeftAndTheWindowSaysWhereTheResultWent) {
    server->script("/held.jpg", {held_picture()});
    ASSERT_EQ(list_package({"/a.jpg", "/held.jpg"}), 2);
    button("开始")->click();
    ASSERT_TRUE(wait_for([&] { return selected().size() == 1; }));
    const std::string changed = package_on_disk() + "\"y\",\"more\"\r\n";
    write_file(package_path(), changed);
    server->release_held();
    ASSERT_TRUE(wait_for_end());

    EXPECT_EQ(package_on_disk(), changed);
    const QStringList aside =
        QDir(dir.path()).entryList({QStringLiteral("shop.csv.moved-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    const std::optional<std::string> result = file_bytes(dir.filePath(aside[0]));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->find(server->url("/a.jpg")), std::string::npos);
    EXPECT_NE(result->find("'FILE:///"), std::string::npos);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back().caption, "提示");
    EXPECT_TRUE(messages.shown.back().text.starts_with(kPackageNotSaved));
    EXPECT_NE(
        messages.shown.back().text.find("处理结果已另存为 " + dir.filePath(aside[0]).toStdString()),
        std::string::npos)
        << messages.shown.back().text;
    EXPECT_EQ(list().row_count(), 2);
    delete testing::top_level("completionWindow");

    messages.shown.clear();
    button("开始")->click();
    EXPECT_EQ(messages.shown, (std::vector<Message>{{"提示", kListPackageAgain}}));
}

// Finished rows leave the list by their position: of two rows whose texts differ only in letter
// case, the one that failed stays for the next run and the one that was moved goes, and a row the
// seller had selected before the start stays when the run could not move it.
TEST_F(RunWindowTest, OnlyTheRowsTheRunFinishedLeaveTheList) {
    server->script("/p/SHARED.jpg", {picture()});
    test::ScriptedAnswer not_found;
    not_found.status = 404;
    server->script("/p/shared.jpg", {not_found});
    ASSERT_EQ(list_package({"/p/shared.jpg", "/p/SHARED.jpg", "/missing.jpg", "/a.jpg"}), 4);
    list().select_row(2);
    button("开始")->click();
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(rows(), (std::vector<std::string>{row("/p/shared.jpg"), row("/missing.jpg")}));
    EXPECT_EQ(control<QLabel>(&window, "透明标签4")->text(), QStringLiteral("2"));
}

TEST_F(RunWindowTest, ListingANewPackageClearsTheLastRunsProgress) {
    ASSERT_EQ(list_package({"/a.jpg"}), 1);
    button("开始")->click();
    ASSERT_TRUE(wait_for_end());
    delete testing::top_level("completionWindow");
    const auto* progress = control<QLabel>(&window, "runProgress");
    ASSERT_FALSE(progress->text().isEmpty());

    // The address /c.jpg has no script, but it is only listed here: no run follows that would
    // fetch it.
    ASSERT_EQ(list_package({"/b.jpg", "/c.jpg"}), 2);
    EXPECT_EQ(progress->text().toStdString(), "");
}

TEST_F(RunWindowTest, PauseHoldsTheRunContinueLetsItGoAndStopWithNoSavesNothing) {
    server->script("/held.jpg", {held_picture()});
    ASSERT_EQ(list_package({"/a.jpg", "/b.jpg", "/held.jpg", "/h1.jpg", "/h2.jpg"}), 5);
    const std::string before = package_on_disk();
    button("开始")->click();
    // Only the first two rows can finish: the third is held by the server and the last two get the
    // default answer after 60 seconds.
    ASSERT_TRUE(wait_for([&] { return selected().size() == 2; }));
    button("暂停按钮")->click();
    EXPECT_EQ(button("暂停按钮")->text(), QStringLiteral("继续"));
    // The held picture arrives now but is not stored while the run is paused: the window's next
    // refreshes still show only the first two rows finished.
    server->release_held();
    QSignalSpy refreshes(&window.collect_page()->run_controls(), &RunControls::progressChanged);
    // Refreshes go on during a pause. Waiting for four of them gives the released picture time to
    // arrive, so that a row wrongly marked as finished would show up in the selection.
    ASSERT_TRUE(wait_for([&] { return refreshes.count() >= 4; }));
    EXPECT_EQ(selected(), (std::vector<int>{0, 1}));

    button("暂停按钮")->click();
    EXPECT_EQ(button("暂停按钮")->text(), QStringLiteral("暂停"));
    ASSERT_TRUE(wait_for([&] { return selected().size() == 3; }));

    // The answer must be in place before the click, because the question is asked and answered
    // inside it. The two hanging pictures would take 60 seconds and the wait below lasts 20, so
    // the run can end in time only if the stop cancels them.
    messages.answers = {UserMessages::Answer::no};
    button("停止按钮")->click();
    EXPECT_EQ(messages.shown, std::vector<Message>{kStopQuestion});
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(testing::top_level("completionWindow"), nullptr);
    // Stopping without saving removes nothing: all five rows stay, the three finished ones remain
    // selected, and the file keeps its old bytes.
    EXPECT_EQ(list().row_count(), 5);
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(package_on_disk(), before);
    EXPECT_EQ(log_count("中途停止"), 0);
    expect_controls(false);
}

TEST_F(RunWindowTest, StopWithYesWhilePausedSavesAndLeavesContinueOnThePauseButton) {
    ASSERT_EQ(list_package({"/a.jpg", "/b.jpg", "/h1.jpg", "/h2.jpg"}), 4);
    button("开始")->click();
    ASSERT_TRUE(wait_for([&] { return selected().size() == 2; }));
    button("暂停按钮")->click();
    messages.answers = {UserMessages::Answer::yes};
    button("停止按钮")->click();
    ASSERT_TRUE(wait_for_end());

    EXPECT_EQ(completion_figures(),
              (std::vector<std::string>{
                  "下载总数： 4", "成功下载： 2", "下载失败： 0",
                  "已停止：失败 0 张，未处理 2 张，都仍留在列表中，请再点开始处理继续！"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{row("/h1.jpg"), row("/h2.jpg")}));
    EXPECT_EQ(
        log_count("  中途停止，总数：4张，已处理2张，下次可以选择该文接继续处理，已处理地址将不"
                  "会再列出！ 正在保存文件..."),
        1);
    const std::string saved = package_on_disk();
    EXPECT_EQ(saved.find(server->url("/b.jpg")), std::string::npos);
    EXPECT_NE(saved.find(server->url("/h2.jpg")), std::string::npos);
    expect_controls(false);
    EXPECT_EQ(button("暂停按钮")->text(), QStringLiteral("继续"));
    // A stopped run has no time left to show.
    const QString progress = control<QLabel>(&window, "runProgress")->text();
    EXPECT_TRUE(progress.startsWith(QStringLiteral("完成 2 / 4 张"))) << progress.toStdString();
    EXPECT_FALSE(progress.contains(QStringLiteral("剩余约"))) << progress.toStdString();

    // The next run starts with "继续" on the button; its first click only turns it back.
    delete testing::top_level("completionWindow");
    button("开始")->click();
    expect_controls(true);
    EXPECT_EQ(button("暂停按钮")->text(), QStringLiteral("继续"));
    button("暂停按钮")->click();
    EXPECT_EQ(button("暂停按钮")->text(), QStringLiteral("暂停"));
    messages.answers = {UserMessages::Answer::no};
    button("停止按钮")->click();
    ASSERT_TRUE(wait_for_end());
}

// After "停止" and "是" the failed count stays 0, as ever; the note says how many rows failed and
// how many the stop left, as the list shows them afterwards.
TEST_F(RunWindowTest, TheCompletionWindowAfterAStopTellsTheFailedAndTheUntakenRows) {
    struct Case {
        config::FailurePolicy policy;
        std::vector<std::string> rows_left;
        const char* note;
    };
    const Case cases[] = {
        {config::FailurePolicy::keep_address,
         {row("/missing.jpg"), row("/h1.jpg"), row("/h2.jpg")},
         "已停止：失败 1 张，未处理 2 张，都仍留在列表中，请再点开始处理继续！"},
        {config::FailurePolicy::delete_picture,
         {row("/h1.jpg"), row("/h2.jpg")},
         "已停止：失败 1 张，已按搬家配置置空；未处理 2 张，仍留在列表中，请再点开始处理继续！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        config::MovingOptions moving = options.current();
        moving.failure_policy = c.policy;
        options.set(moving);
        ASSERT_EQ(list_package({"/a.jpg", "/missing.jpg", "/h1.jpg", "/h2.jpg"}), 4);
        button("开始")->click();
        const auto* progress = control<QLabel>(&window, "runProgress");
        ASSERT_TRUE(wait_for([&] {
            return progress->text().startsWith(QStringLiteral("完成 1 / 4 张，失败 1 张"));
        }));
        messages.answers = {UserMessages::Answer::yes};
        button("停止按钮")->click();
        ASSERT_TRUE(wait_for_end());

        EXPECT_EQ(completion_figures(), (std::vector<std::string>{"下载总数： 4", "成功下载： 1",
                                                                  "下载失败： 0", c.note}));
        EXPECT_EQ(rows(), c.rows_left);
        delete testing::top_level("completionWindow");
    }
}

// The slow picture, delayed by 600 ms, keeps the run alive through the first question. The second
// question is still open when the run completes and saves, so its late "yes" must not cause
// another save or a stop line in the log.
TEST_F(RunWindowTest, CancelGoesOnAndAnAnswerAfterTheCompletionIsIgnored) {
    ASSERT_EQ(list_package({"/a.jpg", "/slow.jpg"}), 2);
    button("开始")->click();
    messages.answers = {UserMessages::Answer::cancel};
    button("停止按钮")->click();
    expect_controls(true);

    // The next answer comes only after the run has completed, as with a question left open.
    messages.answers = {UserMessages::Answer::yes};
    // Runs while the question is open and lets the event loop work until the run has ended; only
    // then is "yes" returned.
    messages.before_answer = [this] { EXPECT_TRUE(wait_for_end()); };
    button("停止按钮")->click();
    EXPECT_EQ(messages.shown, (std::vector<Message>{kStopQuestion, kStopQuestion}));
    // The answer is handled at once; whatever it may have left for the window runs here.
    QCoreApplication::processEvents();
    // A second save caused by the late answer would make this count 2.
    EXPECT_EQ(log_count("  文件保存成功！"), 1);
    EXPECT_EQ(log_count("中途停止"), 0);
    EXPECT_EQ(completion_figures(),
              (std::vector<std::string>{"下载总数： 2", "成功下载： 2", "下载失败： 0", ""}));
    expect_controls(false);
}

// A save that fails, at the end of a run or after a stop with "是": the seller reads the reason,
// the completion window claims no success, every row stays listed and "开始处理" tries again.
TEST_F(RunWindowTest, AFailedSaveIsShownAndKeepsEveryRowForTheNextTry) {
    config::MovingOptions moving = options.current();
    moving.failure_policy = config::FailurePolicy::delete_picture;
    options.set(moving);
    struct Case {
        const char* name;
        std::vector<std::string> paths;
        bool stop;  // with "是" once the first row is finished
        const char* failed;
    };
    test::ScriptedAnswer held_not_found;
    held_not_found.status = 404;
    held_not_found.held = true;
    server->script("/held-missing.jpg", {held_not_found});
    const Case cases[] = {
        {"stopped and saved", {"/a.jpg", "/h1.jpg"}, true, "下载失败： 0"},
        {"completed", {"/a.jpg", "/held-missing.jpg"}, false, "下载失败： 1"},
    };
    const auto read_only = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    for (const Case& c : cases) {
        QFile::setPermissions(package_path(), read_only | QFileDevice::WriteOwner);
        ASSERT_EQ(list_package(c.paths), 2) << c.name;
        const std::string before = package_on_disk();
        messages.shown.clear();
        button("开始")->click();
        // Read-only once the run is under way: a run does not start on a read-only package.
        ASSERT_TRUE(wait_for([&] { return selected().size() == 1; })) << c.name;
        ASSERT_TRUE(QFile::setPermissions(package_path(), read_only));
        if (c.stop) {
            messages.answers = {UserMessages::Answer::yes};
            button("停止按钮")->click();
        } else {
            server->release_held();
        }
        ASSERT_TRUE(wait_for_end()) << c.name;

        const std::vector<Message> shown = messages.shown;
        ASSERT_FALSE(shown.empty()) << c.name;
        EXPECT_EQ(shown.back().caption, "提示") << c.name;
        EXPECT_TRUE(shown.back().text.starts_with(kPackageNotSaved)) << shown.back().text;
        // The same reason as the log line of the failed save.
        EXPECT_TRUE(log_text().contains(QString::fromStdString(shown.back().text))) << c.name;
        EXPECT_EQ(completion_figures(),
                  (std::vector<std::string>{"下载总数： 2", "成功下载： 1", c.failed,
                                            engine::kPackageNotSavedNote}))
            << c.name;
        EXPECT_EQ(list().row_count(), 2) << c.name;
        EXPECT_EQ(package_on_disk(), before) << c.name;
        delete testing::top_level("completionWindow");
    }

    ASSERT_TRUE(QFile::setPermissions(package_path(), read_only | QFileDevice::WriteOwner));
    button("开始")->click();
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(completion_figures(),
              (std::vector<std::string>{"下载总数： 2", "成功下载： 1", "下载失败： 1",
                                        "按搬家配置，下载失败的图片已被置空，文件已处理成功！"}));
    EXPECT_EQ(list().row_count(), 0);
    EXPECT_EQ(package_on_disk().find(server->url("/a.jpg")), std::string::npos);
}

// However many rows finish between two refreshes of the window, the list's selection changes at
// most once per refresh, and neighbouring finished rows make one selection range, together with
// the rows the seller selected before the start.
TEST_F(RunWindowTest, FinishedRowsReachTheListOncePerRefreshInMergedRanges) {
    // The package has 25 rows: positions 0 to 23 are answered at once, and position 24 hangs but
    // is selected before the start. Once all fast rows are finished, 25 rows are selected as the
    // single range 0 to 24.
    constexpr int kFast = 24;
    std::vector<std::string> paths;
    for (int i = 0; i < kFast; ++i) {
        paths.push_back("/f" + std::to_string(i) + ".jpg");
        server->script(paths.back(), {picture()});
    }
    paths.push_back("/h1.jpg");
    ASSERT_EQ(list_package(paths), kFast + 1);
    list().select_row(kFast);
    RunControls& controls = window.collect_page()->run_controls();
    QSignalSpy refreshes(&controls, &RunControls::progressChanged);
    // Created after select_row, so that the selection made before the run is not counted as a
    // change.
    QSignalSpy selection_changes(list().selectionModel(), &QItemSelectionModel::selectionChanged);
    button("开始")->click();
    ASSERT_TRUE(wait_for([&] { return selected().size() == kFast + 1; }));

    EXPECT_LE(selection_changes.count(), refreshes.count());
    EXPECT_EQ(list().selectionModel()->selection().size(), 1);
    messages.answers = {UserMessages::Answer::no};
    button("停止按钮")->click();
    ASSERT_TRUE(wait_for_end());
    // The stop must neither split the merged range nor drop rows from it.
    EXPECT_EQ(list().selectionModel()->selection().size(), 1);
    EXPECT_EQ(selected().size(), static_cast<std::size_t>(kFast + 1));
}

// Removing the two finished rows moves the slow one from position 2 to 0 while it is still
// loading. When it finishes, position 0 has to be selected; using its old position would miss it,
// as only two rows are left.
TEST_F(RunWindowTest, RowsExcludedDuringARunDoNotShiftTheSelection) {
    ASSERT_EQ(list_package({"/a.jpg", "/b.jpg", "/slow.jpg", "/h1.jpg"}), 4);
    button("开始")->click();
    ASSERT_TRUE(wait_for([&] { return selected().size() == 2; }));
    button("按钮6")->click();
    EXPECT_EQ(rows(), (std::vector<std::string>{row("/slow.jpg"), row("/h1.jpg")}));
    ASSERT_TRUE(wait_for([&] { return selected().size() == 1; }));
    EXPECT_EQ(selected(), std::vector<int>{0});

    messages.answers = {UserMessages::Answer::no};
    button("停止按钮")->click();
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(selected(), std::vector<int>{0});
}

// "开始处理" on a package that a run could not save safely: the seller is told why, no run
// starts and the file in the path box stays as it is.
TEST_F(RunWindowTest, StartRefusesAPackageItCouldNotSaveSafely) {
    struct Case {
        const char* name;
        // Lists a package and leaves the window as the seller would; returns the path box's file.
        std::function<QString()> prepare;
        std::string message;
    };
    const Case cases[] = {
        {"more after a zero byte",
         [&] {
             write_file(package_path(), package_with({"/a.jpg"}) + '\0' + package_with({"/b.jpg"}));
             EXPECT_EQ(choose_and_list(package_path()), 1);
             return package_path();
         },
         kPackageTextAfterZero},
        {"another package chosen but not listed",
         [&] {
             list_package({"/a.jpg"});
             const QString other = dir.filePath(QStringLiteral("other.csv"));
             write_file(other, package_with({"/b.jpg"}));
             chooser.path = other;
             button("添加到列表2")->click();
             return other;
         },
         kListPackageAgain},
        {"package changed since it was listed",
         [&] {
             list_package({"/a.jpg"});
             write_file(package_path(), package_with({"/a.jpg", "/b.jpg"}));
             return package_path();
         },
         kListPackageAgain},
        {"package missing when listed",
         [&] {
             const QString absent = dir.filePath(QStringLiteral("absent.csv"));
             EXPECT_EQ(choose_and_list(absent), 0);
             return absent;
         },
         kListPackageAgain},
        {"picture folder that the package text cannot name",
         [&] {
             const QString folder = dir.filePath(QStringLiteral("店😀"));
             EXPECT_TRUE(QDir().mkpath(folder));
             const QString path = QDir(folder).filePath(QStringLiteral("shop.csv"));
             write_file(path, package_with({"/a.jpg"}));
             EXPECT_EQ(choose_and_list(path), 1);
             return path;
         },
         std::string(engine::kPictureFolderNotGbk)},
        {"UTF-16 bytes that make no character",
         [&] {
             write_file(package_path(),
                        "\xFF\xFE" + base::utf8_to_utf16le(package_with({"/a.jpg"})) + "x");
             EXPECT_EQ(choose_and_list(package_path()), 1);
             return package_path();
         },
         std::string(engine::kNotDecodedWhole)},
        {"read-only package",
         [&] {
             list_package({"/a.jpg"});
             EXPECT_TRUE(QFile::setPermissions(package_path(), QFileDevice::ReadOwner));
             return package_path();
         },
         "数据包 " + package_path().toStdString() +
             " 是只读文件，处理结果无法保存，请去掉只读属性后再处理！"},
    };
    ASSERT_EQ(base::gbk_to_utf8(base::utf8_to_gbk("店😀")), "店?");
    // Hyperlink handling lets a run start with an empty list.
    config::MovingOptions moving = options.current();
    moving.links = config::LinkHandling::remove;
    options.set(moving);
    for (const Case& c : cases) {
        const QString path = c.prepare();
        const std::optional<std::string> before = file_bytes(path);
        messages.shown.clear();
        button("开始")->click();
        EXPECT_EQ(messages.shown, (std::vector<Message>{{"提示", c.message}})) << c.name;
        EXPECT_FALSE(window.collect_page()->run_controls().running()) << c.name;
        EXPECT_EQ(file_bytes(path), before) << c.name;
    }
}

TEST_F(RunWindowTest, StartNeedsRowsUnlessHyperlinksAreToBeHandled) {
    ASSERT_EQ(list_package({}), 0);
    button("开始")->click();
    EXPECT_EQ(messages.shown, (std::vector<Message>{{"提示", "还未选择数据包或未点添加到列表！"}}));
    EXPECT_FALSE(window.collect_page()->run_controls().running());

    config::MovingOptions moving = options.current();
    moving.links = config::LinkHandling::remove;
    options.set(moving);
    button("开始")->click();
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(completion_figures(),
              (std::vector<std::string>{"下载总数： 0", "成功下载： 0", "下载失败： 0", ""}));
    // The package has no hyperlink to remove: nothing was written, and no line claims a save.
    EXPECT_EQ(log_count("  数据包没有改动，不必重写"), 1);
    EXPECT_EQ(log_count("  文件保存成功！"), 0);
}

}  // namespace
}  // namespace picmove::ui
