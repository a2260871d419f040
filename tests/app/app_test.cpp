// The program as a seller meets it: start-up, navigation, hiding into the tray, and the exit
// confirmation, which a listing in progress does not hold up.

#include <unistd.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <fstream>

#include "app/application.h"
#include "app/command_line.h"
#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "package/package_listing.h"
#include "rules/rule_list.h"
#include "support/package_generator.h"
#include "tests/ui/ui_test_support.h"
#include "ui/widgets/log_box.h"
#include "ui/widgets/navigation_bar.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/loading_window.h"
#include "ui/windows/main_window.h"

namespace picmove::app {
namespace {

using ui::testing::control;
using ui::testing::Message;
using ui::testing::top_level;

// Runs a whole Application against a temporary folder, recorded messages and a preset file choice.
// The setup carries pointers to members of this fixture, so a program must be destroyed before it;
// the tests keep theirs in locals, which go first.
class ApplicationTest : public ::testing::Test {
  protected:
    ApplicationSetup setup(std::vector<std::string> rules) {
        ApplicationSetup s;
        s.options_file =
            std::filesystem::path(dir.filePath(QStringLiteral("options.ini")).toStdU16String());
        // The rules come from the test instead of a fetch. An empty list is how a test makes the
        // start fail.
        s.fetch_rules = [rules = std::move(rules)](const config::Settings&) { return rules; };
        s.messages = &messages;
        s.chooser = &chooser;
        // Counting instead of quitting keeps the test process alive after a confirmed exit, so a
        // test can check both that the end was asked for and how often.
        s.end_program = [this] { ++ended; };
        s.closing_pause_ms = 0;
        return s;
    }

    // A started program with its main window shown.
    std::unique_ptr<Application> started(std::filesystem::path cookie_jar = {}) {
        ApplicationSetup s = setup(rules::default_rule_patterns());
        s.cookie_jar = std::move(cookie_jar);
        auto program = std::make_unique<Application>(std::move(s));
        // The spy's wait() counts just the signals that arrive while it waits. This therefore
        // relies on startupFinished coming from the event loop after start() has returned; a
        // signal sent inside start() would let the wait time out.
        QSignalSpy finished(program.get(), &Application::startupFinished);
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void,
        // and this one returns the program.
        EXPECT_TRUE(program->start());
        EXPECT_TRUE(finished.wait(10000));
        return program;
    }

    QTemporaryDir dir;
    ui::testing::RecordingMessages messages;
    ui::testing::ChosenPackage chooser;
    int ended = 0;
};

// Does by hand what started() does, in order to look at the state between start() and
// startupFinished: the loading window is up and complete while the main window is still hidden.
// After the signal the two have changed places.
TEST_F(ApplicationTest, StartUpEndsWithTheMainWindowOnItsStartPage) {
    auto program = std::make_unique<Application>(setup(rules::default_rule_patterns()));
    QSignalSpy finished(program.get(), &Application::startupFinished);
    ASSERT_TRUE(program->start());
    ASSERT_NE(program->loading_window(), nullptr);
    EXPECT_TRUE(program->loading_window()->isVisible());
    EXPECT_EQ(control<QLabel>(program->loading_window(), "透明标签1")->text(),
              QStringLiteral("正在加载预定信息--"));
    EXPECT_EQ(control<QProgressBar>(program->loading_window(), "进度条1")->value(), 100);
    EXPECT_FALSE(program->main_window().isVisible());

    ASSERT_TRUE(finished.wait(10000));
    ui::MainWindow& window = program->main_window();
    EXPECT_TRUE(window.isVisible());
    // The loading window is gone by now, not just hidden, so a pointer to it taken before the wait
    // must not be used here.
    EXPECT_EQ(program->loading_window(), nullptr);
    EXPECT_EQ(control<QTabWidget>(&window, "高级选择夹1")->currentIndex(), 0);
    EXPECT_EQ(control<QTabWidget>(&window, "高级选择夹1")->height(), 466);
    EXPECT_TRUE(control<QLabel>(&window, "透明标签1")->text().isEmpty());
    // The options page was loaded: a first start shows the defaults and sets the policy.
    EXPECT_EQ(program->options().current().failure_policy, config::FailurePolicy::download_again);
    EXPECT_TRUE(control<QAbstractButton>(&window, "单选框1")->isChecked());
    EXPECT_EQ(program->tray().icon().toolTip(), window.windowTitle());
    EXPECT_EQ(program->tray().icon().contextMenu(), control<QMenu>(&window, "系统菜单"));
    // There is no options file in the folder at this point, so the id cannot have been read from
    // one.
    EXPECT_FALSE(program->settings().client_id.empty());
    EXPECT_TRUE(messages.shown.empty());
}

// An options file that exists but gives nothing leaves every option at its default, and the log
// names it; one the window understands, Notepad's "Unicode" form included, gets no such line.
TEST_F(ApplicationTest, AnOptionsFileThatGivesNothingIsNamedInTheLog) {
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // nothing: a folder in the file's place
        config::FailurePolicy policy;
        bool logged;
    };
    // The garbage and the UTF-16 text both contain fall=1, so the policy shows whether it was
    // taken: keep_address is what that entry sets, download_again is the default. The bytes FF FE
    // are the byte order mark that announces little-endian UTF-16.
    const Case cases[] = {
        {"garbage", "\x89PNG\r\n\x1A\nfall=1", config::FailurePolicy::download_again, true},
        {"a folder", std::nullopt, config::FailurePolicy::download_again, true},
        {"UTF-16", "\xFF\xFE" + base::utf8_to_utf16le("[DL_PIC]\r\nfall=1\r\n"),
         config::FailurePolicy::keep_address, false},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file(
            dir.filePath(QStringLiteral("options.ini")).toStdU16String());
        // The cases share one path, and the case before may have left a folder there, which the
        // stream below could not open for writing. remove_all clears either kind and accepts a
        // path that does not exist.
        std::filesystem::remove_all(file);
        if (c.bytes) {
            std::ofstream(file, std::ios::binary) << *c.bytes;
        } else {
            std::filesystem::create_directory(file);
        }
        auto program = started();
        EXPECT_EQ(program->options().current().failure_policy, c.policy) << c.name;
        const auto* log = control<QPlainTextEdit>(&program->main_window(), "编辑框2");
        const QString line = QStringLiteral("配置文件无法读取，各项设置使用默认值：");
        if (c.logged) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return log->toPlainText().contains(line); }, 5000))
                << c.name;
        } else {
            // Lines reach the box with a delay, so a missing line proves nothing until the waiting
            // ones have been written out. The branch above can simply poll until its line appears.
            program->main_window().collect_page()->log_box()->write_waiting_lines();
            EXPECT_FALSE(log->toPlainText().contains(line)) << c.name;
        }
    }
}

// A limit of SETTINGS outside its range is named in the log at start with its range and the
// default that the window takes instead.
TEST_F(ApplicationTest, ASettingOutsideItsRangeIsNamedInTheLogAndKeepsItsDefault) {
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // on disk before the program starts and reads it.
    std::ofstream(
        std::filesystem::path(dir.filePath(QStringLiteral("options.ini")).toStdU16String()),
        std::ios::binary)
        << "[SETTINGS]\r\nlow_speed_limit=99999999\r\nmax_picture_time=120\r\n";
    auto program = started();
    // The fallback is per key: 99999999 lies above the upper bound 10485760, so 1024 stands, while
    // 120 from the same section is taken as written.
    EXPECT_EQ(program->settings().low_speed_limit, 1024u);
    EXPECT_EQ(program->settings().max_picture_time, 120u);
    const auto* log = control<QPlainTextEdit>(&program->main_window(), "编辑框2");
    const QString line =
        QStringLiteral("设置 low_speed_limit=99999999 超出范围 1–10485760，使用默认值 1024");
    EXPECT_TRUE(QTest::qWaitFor([&] { return log->toPlainText().contains(line); }, 5000))
        << log->toPlainText().toStdString();
    EXPECT_FALSE(log->toPlainText().contains(QStringLiteral("max_picture_time")));
}

// A cookie store that cannot keep the login is named in the log with the reason, and never with a
// cookie; one that can gets no such line. No permission stops root, so root meets a jar of
// another user's where everyone else meets a folder that takes no new files.
TEST_F(ApplicationTest, ACookieStoreThatCannotKeepTheLoginIsNamedInTheLog) {
    namespace fs = std::filesystem;
    const bool root = ::geteuid() == 0;
    const fs::path data(dir.filePath(QStringLiteral("data")).toStdU16String());
    const fs::path jar = data / "cookies.txt";
    // The last field is the cookie's value, a marker that is easy to search for: the check at the
    // end of each case fails if it turns up in the log.
    const auto jar_with_login = [&] {
        fs::create_directories(data);
        std::ofstream(jar, std::ios::binary)
            << "shop.example.com\tFALSE\t/\tFALSE\t4102444800\tsid\tSECRET-5c2e\n";
    };
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* reason;  // nullptr: no line
    };
    const Case cases[] = {
        {"a file where its folder should be",
         [&] { std::ofstream(data, std::ios::binary) << "not a folder"; }, "不是文件夹"},
        {root ? "a jar of another user" : "a folder that takes no new files",
         [&] {
             jar_with_login();
             if (root) {
                 ASSERT_EQ(::chown(jar.c_str(), 4242, 4242), 0);
             } else {
                 // Read and execute rights still let the program enter the folder and read the jar
                 // in it; what is refused is creating anything new beside the jar.
                 fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
             }
         },
         root ? "属于别的用户" : "不能写入"},
        {"a folder that can be made", [] {}, nullptr},
        {"a jar that can be written", jar_with_login, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        // The folder may still be read-only from the case before, and then its entries could not
        // be deleted. The error code is ignored because in the first round there is no folder yet,
        // where the throwing overload would end the test.
        fs::permissions(data, fs::perms::owner_all, ignored);
        fs::remove_all(data);
        c.prepare();
        auto program = started(jar);
        const auto* log = control<QPlainTextEdit>(&program->main_window(), "编辑框2");
        const QString line =
            QString::fromStdString("登录信息无法保存到 " + base::utf8_of(jar) + "：");
        if (c.reason != nullptr) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return log->toPlainText().contains(line); }, 5000))
                << log->toPlainText().toStdString();
            // The reason and the consequence are searched for separately, so the wording between
            // them may change without breaking the test.
            const std::string text = log->toPlainText().toStdString();
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
            EXPECT_NE(text.find("，图片空间的登录只在本次运行中有效"), std::string::npos) << text;
        } else {
            program->main_window().collect_page()->log_box()->write_waiting_lines();
            EXPECT_FALSE(log->toPlainText().contains(line)) << log->toPlainText().toStdString();
        }
        EXPECT_FALSE(log->toPlainText().contains(QStringLiteral("SECRET-5c2e")));
    }
    fs::permissions(data, fs::perms::owner_all);
}

// The ledger beside the cookie store: one that cannot be used is named in the log at start and
// the program goes on; a corrupt one is moved aside and a fresh one made.
TEST_F(ApplicationTest, AnUploadLedgerThatCannotBeUsedIsNamedInTheLog) {
    namespace fs = std::filesystem;
    // The program is told just the cookie jar's path, data / "cookies.txt". That the ledger turns
    // up in the same folder under this name is part of what is tested.
    const fs::path data(dir.filePath(QStringLiteral("data")).toStdU16String());
    const fs::path ledger = data / "uploads.sqlite";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* line;  // nullptr: no line
    };
    const Case cases[] = {
        {"a folder where the file should be", [&] { fs::create_directories(ledger); },
         "上传记录无法使用（"},
        {"a corrupt file",
         [&] {
             fs::create_directories(data);
             // An SQLite database begins with a fixed header text, so a file of 4096 letters x is
             // not a database, though it is neither empty nor unreadable.
             std::ofstream(ledger, std::ios::binary) << std::string(4096, 'x');
             fs::permissions(ledger, fs::perms::owner_read | fs::perms::owner_write);
         },
         "上传记录文件已损坏，已移到 "},
        {"no ledger yet", [] {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        c.prepare();
        auto program = started(data / "cookies.txt");
        // No polling here: the ledger's line has to be waiting in the log by the time
        // startupFinished arrives, and this writes it to the box.
        program->main_window().collect_page()->log_box()->write_waiting_lines();
        const std::string text = control<QPlainTextEdit>(&program->main_window(), "编辑框2")
                                     ->toPlainText()
                                     .toStdString();
        if (c.line != nullptr) {
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        } else {
            // Both messages above begin with these words, so their absence rules out either one.
            // The file check then shows that the silence means a ledger was made, not that none
            // was tried.
            EXPECT_EQ(text.find("上传记录"), std::string::npos) << text;
            EXPECT_TRUE(fs::is_regular_file(ledger));
        }
    }
}

// An empty rule list makes start() itself return false, so there is no signal to wait for and
// started(), which expects success, is of no use. The loading window stays and repeats the text of
// the message box.
TEST_F(ApplicationTest, NoRuleEndsTheStart) {
    Application program(setup({}));
    EXPECT_FALSE(program.start());
    // Comparing the whole list also proves that the seller gets one message and not several.
    EXPECT_EQ(messages.shown, (std::vector<Message>{{"提示", "预定信息 加载失败，请重新启动--"}}));
    EXPECT_EQ(control<QLabel>(program.loading_window(), "透明标签1")->text(),
              QStringLiteral("预定信息 加载失败，请重新启动--"));
    EXPECT_FALSE(program.main_window().isVisible());
}

// Two ways of changing pages, the bar and the first menu, must agree on the page and on the step
// label. Item n of the bar leads to page n - 1, and the label has text on page 1, the wizard, but
// is empty on the two pages after it.
TEST_F(ApplicationTest, NavigationBarAndMenuSwitchPagesAndTheStepLabel) {
    const auto program = started();
    ui::MainWindow& window = program->main_window();
    auto* pages = control<QTabWidget>(&window, "高级选择夹1");
    auto* step = control<QLabel>(&window, "透明标签1");
    ui::NavigationBar* bar = window.navigation_bar();
    ASSERT_EQ(bar->parentWidget(), control<QLabel>(&window, "透明标签3"));
    // 1 "开始页面", 2 "处理向导", 3 "搬家配置", 4 "使用帮助".
    auto click_item = [&](int item) {
        // The rectangle is in the bar's own coordinates, as mouseClick expects, so this goes
        // through the bar's real hit test rather than calling navigate().
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->item_rectangle(item).center().toPoint());
    };
    QMenu* functions = window.menuBar()->actions().at(0)->menu();

    click_item(2);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(step->text().toStdString(), ui::kStepOneText);
    click_item(3);
    EXPECT_EQ(pages->currentIndex(), 2);
    EXPECT_TRUE(step->text().isEmpty());
    // The menu has no entry for the start page, so its entries are shifted against the bar: entry
    // 0 opens page 1 and entry 1 opens page 2.
    functions->actions().at(0)->trigger();
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(step->text().toStdString(), ui::kStepOneText);
    click_item(4);
    EXPECT_EQ(pages->currentIndex(), 3);
    EXPECT_TRUE(step->text().isEmpty());
    functions->actions().at(1)->trigger();
    EXPECT_EQ(pages->currentIndex(), 2);
    click_item(1);
    EXPECT_EQ(pages->currentIndex(), 0);
    // A number that belongs to no item must leave the page as it is, here page 0 from the click
    // before.
    window.navigate(9);
    EXPECT_EQ(pages->currentIndex(), 0);
}

// Closing the window is not an exit: it hides, and the count of ends stays 0. The tray's signal is
// emitted directly, so the test needs no desktop with a tray.
TEST_F(ApplicationTest, CloseBoxHidesAndTrayDoubleClickShowsAgain) {
    const auto program = started();
    ui::MainWindow& window = program->main_window();
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(ended, 0);

    // A single click on the icon must not bring the window back; the double click after it does.
    emit program->tray().icon().activated(QSystemTrayIcon::Trigger);
    EXPECT_FALSE(window.isVisible());
    emit program->tray().icon().activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window.isVisible());

    // A minimized window counts as visible for Qt, so a handler that just called show() on hidden
    // windows would miss this case.
    window.showMinimized();
    emit program->tray().icon().activated(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(window.isMinimized());

    // Escape takes the same way as the close box: the window hides.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ApplicationTest, EveryExitCommandAsksAndOnlyConfirmEnds) {
    const auto program = started();
    ui::MainWindow& window = program->main_window();
    // The three ways out: item 5 of the bar, the third entry of the first menu and the first entry
    // of the tray's menu. A new exit command belongs in this list.
    const std::vector<std::function<void()>> exit_commands = {
        [&] { window.navigate(5); },
        [&] { window.menuBar()->actions().at(0)->menu()->actions().at(2)->trigger(); },
        [&] { control<QMenu>(&window, "系统菜单")->actions().at(0)->trigger(); },
    };
    for (const auto& command : exit_commands) {
        // Starting from page 1 makes the check after the refusal meaningful: item 5 must ask its
        // question without moving to another page.
        window.navigate(2);
        command();
        QWidget* question = top_level("exitWindow");
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->isModal());
        // The closed question is deleted later, from the event loop. The guarded pointer turns
        // null at that moment, and waiting for it keeps the next round from finding the old window
        // under the same name.
        QPointer<QWidget> alive(question);
        control<QAbstractButton>(question, "按钮2")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 30000));
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(control<QTabWidget>(&window, "高级选择夹1")->currentIndex(), 1);
    }
    window.navigate(5);
    // Button 1 confirms, where button 2 above refused. The count is read straight after the click,
    // so the program has to ask for its end within the click.
    control<QAbstractButton>(top_level("exitWindow"), "按钮1")->click();
    EXPECT_EQ(ended, 1);
}

// The exit has to arrive while the listing is under way, so the package is made large. The program
// asks for its end at once, and the listing then stops on its own with no rows.
TEST_F(ApplicationTest, ConfirmedExitStopsAListingInProgress) {
    const auto big =
        picmove::testing::generate_package(std::filesystem::path(dir.path().toStdU16String()),
                                           "big", {.items = 6000, .filler_bytes = 4000});
    // What a full listing would have found. Checked to be above 0 further down, it shows that the
    // 0 rows reported come from the stop and not from a package without pictures.
    const std::size_t held = picmove::testing::expected_rows(big.planted, false).size();
    const auto program = started();
    ui::MainWindow& window = program->main_window();
    chooser.path = QString::fromStdU16String(big.package.u16string());
    control<QPushButton>(&window, "添加到列表2")->click();
    // Connected before the click that starts the listing, so that one which finishes early is
    // recorded and caught by the assertion below.
    QSignalSpy listed(window.collect_page(), &ui::CollectPage::listingFinished);
    control<QPushButton>(&window, "添加到列表")->click();
    auto* log = control<QPlainTextEdit>(&window, "编辑框2");
    ASSERT_TRUE(QTest::qWaitFor(
        [log] { return log->toPlainText().contains(QStringLiteral("开始提取")); }, 30000));
    // If the listing were already over, the rest would pass or fail for the wrong reason. Should
    // this fail on a fast machine, the package needs more items.
    ASSERT_TRUE(listed.isEmpty());

    window.navigate(5);
    control<QAbstractButton>(top_level("exitWindow"), "按钮1")->click();
    EXPECT_EQ(ended, 1);
    // The end was already asked for above, before this signal; the worker's stop is reported
    // through the event loop, which runs again here.
    ASSERT_TRUE(listed.wait(60000));
    EXPECT_GT(held, 0u);
    EXPECT_EQ(listed.first().first().toInt(), 0);
    // Built from data and size, so the constant need not end in a zero. Trimming drops line ends,
    // which the box does not keep in the same form.
    const QString stopped =
        QString::fromUtf8(package::kListingStoppedLine.data(), package::kListingStoppedLine.size())
            .trimmed();
    EXPECT_TRUE(log->toPlainText().contains(stopped)) << log->toPlainText().toStdString();
    EXPECT_FALSE(log->toPlainText().contains(QStringLiteral("读取成功")));
    // A stopped listing leaves nothing to process, so a run cannot be started from it.
    EXPECT_FALSE(control<QPushButton>(&window, "开始")->isEnabled());
}

// The path may follow the option as its own argument or after an equals sign. An option at the
// very end has no value and gives nothing, the same as no option, rather than an empty path.
TEST(CommandLine, OptionsPathComesFromEitherForm) {
    EXPECT_EQ(options_argument({QStringLiteral("picmove"), QStringLiteral("--options"),
                                QStringLiteral("/a/o.ini")}),
              std::filesystem::path("/a/o.ini"));
    EXPECT_EQ(
        options_argument({QStringLiteral("picmove"), QStringLiteral("--options=/b/选项.ini")}),
        std::filesystem::path(u"/b/选项.ini"));
    EXPECT_EQ(options_argument({QStringLiteral("picmove"), QStringLiteral("--options")}),
              std::nullopt);
    EXPECT_EQ(options_argument({QStringLiteral("picmove")}), std::nullopt);
}

}  // namespace
}  // namespace picmove::app
