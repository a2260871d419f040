// Opening a package from outside the window: named on the command line, dropped onto the window,
// or handed over by a later start to the window that runs already, which keeps its package while
// a run goes on.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest/QTest>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/package_hand_over.h"
#include "engine/report/run_report.h"
#include "rules/rule_list.h"
#include "support/recording_server.h"
#include "support/test_pictures.h"
#include "tests/ui/ui_test_support.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/main_window.h"
#include "ui/windows/run_controls.h"

namespace picmove::app {
namespace {

using ui::testing::control;

// The message boxes that show, whether they hold the window or not.
std::vector<QMessageBox*> shown_boxes() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible()) {
            boxes.push_back(box);
        }
    }
    return boxes;
}

QString busy_notice(const QString& file) {
    return QStringLiteral("正在处理数据包，请处理结束后再打开：\r\n") +
           QDir::toNativeSeparators(file);
}

class OpenPackageTest : public ::testing::Test {
  protected:
    // A package of two pictures on the test server.
    QString package(const char* name) {
        const QString file = dir.filePath(QString::fromUtf8(name));
        std::ofstream(file.toStdString(), std::ios::binary)
            << "title,description\r\n\"x\",\"<img src=\"\"" << server->url("/a.jpg") << "\"\">"
            << "<img src=\"\"" << server->url("/b.png") << "\"\">\"\r\n";
        return file;
    }

    // A started program with its main window shown; package is opened once it shows.
    std::unique_ptr<Application> started(const QString& package = {}) {
        ApplicationSetup setup;
        setup.options_file =
            std::filesystem::path(dir.filePath(QStringLiteral("options.ini")).toStdU16String());
        setup.fetch_rules = [](const config::Settings&) { return rules::default_rule_patterns(); };
        setup.messages = real_message_boxes ? nullptr : &messages;
        setup.chooser = &chooser;
        setup.end_program = [] {};
        setup.closing_pause_ms = 0;
        setup.package = package;
        auto program = std::make_unique<Application>(std::move(setup));
        QSignalSpy finished(program.get(), &Application::startupFinished);
        EXPECT_TRUE(program->start());
        EXPECT_TRUE(finished.wait(10000));
        return program;
    }

    // The window shows file in its path box on the "处理向导" page, with its two addresses listed.
    static void expect_listed(ui::MainWindow& window, const QString& file) {
        EXPECT_EQ(control<QTabWidget>(&window, "高级选择夹1")->currentIndex(),
                  ui::MainWindow::collect_page_index);
        EXPECT_EQ(control<QLineEdit>(&window, "编辑框3")->text(), QDir::toNativeSeparators(file));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return control<QLabel>(&window, "透明标签4")->text() == QStringLiteral("2"); },
            10000));
    }

    // Drags the addresses onto the window and drops them there if it takes them; false when it
    // does not.
    static bool drop_onto(ui::MainWindow& window, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = window.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        return true;
    }

    QString socket_path() const { return dir.filePath(QStringLiteral("hand-over")); }

    // A run report of two pictures, the second failed, as a run writes it.
    QString report(const char* name) const {
        const QString file = dir.filePath(QString::fromUtf8(name));
        engine::RowReports rows(2);
        rows.keep(0, {engine::RowOutcome::moved, {}, "/shop/a.jpg"});
        rows.keep(1, {engine::RowOutcome::failed,
                      engine::FailureReason{engine::FailureKind::http_status, "404"},
                      {}});
        std::ofstream(file.toStdString(), std::ios::binary) << engine::run_report_text(
            engine::RowTexts({"\"" + server->url("/a.jpg"), "\"" + server->url("/b.png")}), rows);
        return file;
    }

    // The report window of file, showing its two lines.
    static QWidget* expect_report_window(const QString& file) {
        const QString title = QStringLiteral("搬家报告 - ") + QFileInfo(file).fileName();
        QWidget* shown = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = ui::testing::top_level("reportWindow");
                return shown != nullptr && shown->windowTitle() == title;
            },
            5000))
            << file.toStdString();
        if (shown != nullptr) {
            EXPECT_EQ(control<QTableView>(shown, "reportTable")->model()->rowCount(), 2);
        }
        return shown;
    }

    // The window takes the packages of later starts.
    std::unique_ptr<PackageHandOver> hand_overs_to(Application& program) const {
        auto first = std::make_unique<PackageHandOver>(socket_path());
        EXPECT_TRUE(first->listen());
        QObject::connect(first.get(), &PackageHandOver::packageHandedOver, &program,
                         &Application::open_package);
        return first;
    }

    // A program in a run of the package listed, whose pictures answer only once release_held()
    // lets them; they go beside the package, not into the image space.
    std::unique_ptr<Application> running(const QString& listed) {
        test::ScriptedAnswer picture;
        picture.body = test::jpeg_picture(std::string(100, 'j'));
        picture.held = true;
        server->set_default(picture);
        auto program = started(listed);
        ui::MainWindow& window = program->main_window();
        expect_listed(window, listed);
        control<QCheckBox>(&window, "选择框2")->setChecked(false);
        control<QPushButton>(&window, "开始")->click();
        EXPECT_TRUE(window.collect_page()->run_controls().running());
        return program;
    }

    // The window's package once the run saved it: its addresses point at the stored pictures.
    void expect_saved(const QString& file) const {
        std::ifstream in(file.toStdString(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(text.find(server->url("/a.jpg")), std::string::npos) << text;
        EXPECT_NE(text.find("FILE:///"), std::string::npos) << text;
    }

    static QString log_text(ui::MainWindow& window) {
        return control<QPlainTextEdit>(&window, "编辑框2")->toPlainText();
    }

    QTemporaryDir dir;
    // The program's own message boxes instead of the recorded messages.
    bool real_message_boxes = false;
    ui::testing::RecordingMessages messages;
    ui::testing::ChosenPackage chooser;
    std::unique_ptr<test::RecordingServer> server = test::RecordingServer::start_http();
};

TEST_F(OpenPackageTest, APackageOnTheCommandLineIsListedOnceTheWindowShows) {
    const QString file = package("shop.csv");
    EXPECT_EQ(package_argument({QStringLiteral("picmove"), QStringLiteral("--options"),
                                QStringLiteral("o.ini"), file}),
              file);
    EXPECT_EQ(package_argument({QStringLiteral("picmove"), QStringLiteral("shop.csv")}),
              QDir::current().absoluteFilePath(QStringLiteral("shop.csv")));
    EXPECT_EQ(package_argument({QStringLiteral("picmove"), QStringLiteral("--options"),
                                QStringLiteral("o.ini")}),
              QString());

    auto program = started(file);
    ASSERT_TRUE(program->main_window().isVisible());
    expect_listed(program->main_window(), file);
    EXPECT_TRUE(messages.shown.empty());
}

// One local file is a package to open; several files or a web address are no drop for the window.
TEST_F(OpenPackageTest, APackageDroppedOntoTheWindowIsListed) {
    const QString file = package("shop.csv");
    auto program = started();
    ui::MainWindow& window = program->main_window();
    struct Case {
        const char* name;
        QList<QUrl> urls;
        bool accepted;
    };
    const Case cases[] = {
        {"two files", {QUrl::fromLocalFile(file), QUrl::fromLocalFile(file)}, false},
        {"a web address", {QUrl(QStringLiteral("http://127.0.0.1/shop.csv"))}, false},
        {"one package", {QUrl::fromLocalFile(file)}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drop_onto(window, c.urls), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(control<QLineEdit>(&window, "编辑框3")->text(), QString()) << c.name;
            continue;
        }
        expect_listed(window, file);
    }
    EXPECT_TRUE(messages.shown.empty());
}

// A later start finds the running window, even in the tray, and hands its package over; without
// a package it only brings the window back. With no window running, it finds nobody, and a socket
// left by a program that ended does not keep the next one from listening.
TEST_F(OpenPackageTest, ALaterStartHandsItsPackageToTheRunningWindow) {
    const QString file = package("店铺.csv");
    EXPECT_FALSE(PackageHandOver(socket_path()).hand_to_running(file));
    {
        const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = socket_path().toUtf8();
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        ASSERT_EQ(::bind(left, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(left);
    }
    EXPECT_FALSE(PackageHandOver(socket_path()).hand_to_running(file));

    auto program = started();
    ui::MainWindow& window = program->main_window();
    const auto first = hand_overs_to(*program);

    window.close();
    ASSERT_FALSE(window.isVisible());
    EXPECT_TRUE(PackageHandOver(socket_path()).hand_to_running(QString()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
    EXPECT_EQ(control<QLineEdit>(&window, "编辑框3")->text(), QString());

    window.close();
    EXPECT_TRUE(PackageHandOver(socket_path()).hand_to_running(file));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isVisible(); }, 5000));
    expect_listed(window, file);
    EXPECT_TRUE(messages.shown.empty());
}

// A package handed over while a run saves into the listed one would change nothing of the run
// but the path box: the window keeps its package and says to open the new one afterwards.
TEST_F(OpenPackageTest, APackageHandedOverDuringARunWaitsForTheRunsEnd) {
    const QString listed = package("shop.csv");
    const QString later = package("later.csv");
    auto program = running(listed);
    ui::MainWindow& window = program->main_window();
    const auto first = hand_overs_to(*program);
    QSignalSpy ended(&window.collect_page()->run_controls(), &ui::RunControls::runEnded);

    EXPECT_TRUE(PackageHandOver(socket_path()).hand_to_running(later));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, 5000));
    EXPECT_EQ(messages.shown.front(),
              (ui::testing::Message{"提示", "正在处理数据包，请处理结束后再打开：\r\n" +
                                                QDir::toNativeSeparators(later).toStdString()}));
    EXPECT_EQ(control<QLineEdit>(&window, "编辑框3")->text(), QDir::toNativeSeparators(listed));

    server->release_held();
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(control<QLineEdit>(&window, "编辑框3")->text(), QDir::toNativeSeparators(listed));
    delete ui::testing::top_level("completionWindow");
}

// The seller reads the notice of a package handed over during a run and answers it, as soon as it
// shows and from wherever the window waits for the answer; the run goes on meanwhile, and
// finishes and saves as it would have.
TEST_F(OpenPackageTest, TheNoticeOfAHandOverDuringARunLeavesTheRunToFinish) {
    real_message_boxes = true;
    const QString listed = package("shop.csv");
    const QString later = package("later.csv");
    auto program = running(listed);
    ui::MainWindow& window = program->main_window();
    const auto first = hand_overs_to(*program);
    QSignalSpy ended(&window.collect_page()->run_controls(), &ui::RunControls::runEnded);

    // The seller takes a moment to read the notice; the window handles what comes meanwhile.
    QString noticed;
    bool held_the_window = false;
    QTimer answer;
    answer.setInterval(10);
    int looks = 1000;
    int read_for = 10;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        const std::vector<QMessageBox*> boxes = shown_boxes();
        if (--looks > 0 && (boxes.empty() || --read_for > 0)) {
            return;
        }
        answer.stop();
        ASSERT_EQ(boxes.size(), 1U);
        noticed = boxes.front()->text();
        held_the_window = QApplication::activeModalWidget() != nullptr;
        boxes.front()->button(QMessageBox::Ok)->click();
    });
    answer.start();
    EXPECT_TRUE(PackageHandOver(socket_path()).hand_to_running(later));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answer.isActive(); }, 15000));
    EXPECT_EQ(noticed, busy_notice(later));
    EXPECT_FALSE(held_the_window);
    EXPECT_TRUE(QTest::qWaitFor([] { return shown_boxes().empty(); }, 5000));
    EXPECT_TRUE(log_text(window).contains(QStringLiteral("正在处理数据包，请处理结束后再打开：") +
                                          QDir::toNativeSeparators(later)));

    server->release_held();
    ASSERT_TRUE(ended.wait(20000));
    EXPECT_EQ(control<QLineEdit>(&window, "编辑框3")->text(), QDir::toNativeSeparators(listed));
    expect_saved(listed);
    delete ui::testing::top_level("completionWindow");
}

// Many starts during a run, one after another (the file manager opens one per file chosen): the
// window shows one notice, of the last package, and goes on with its run.
TEST_F(OpenPackageTest, AFloodOfHandOversDuringARunLeavesOneNotice) {
    real_message_boxes = true;
    const QString listed = package("shop.csv");
    auto program = running(listed);
    ui::MainWindow& window = program->main_window();
    const auto first = hand_overs_to(*program);
    QSignalSpy ended(&window.collect_page()->run_controls(), &ui::RunControls::runEnded);

    constexpr int kStarts = 200;
    const auto later = [this](int start) {
        return dir.filePath(QStringLiteral("later%1.csv").arg(start));
    };
    std::atomic<int> taken{0};
    std::unique_ptr<QThread> starts(QThread::create([&] {
        for (int start = 1; start <= kStarts; ++start) {
            if (PackageHandOver(socket_path()).hand_to_running(later(start))) {
                ++taken;
            }
        }
    }));
    // Boxes that pile up on one another are closed again, or none of them would return.
    std::size_t most_boxes = 0;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::vector<QMessageBox*> boxes = shown_boxes();
        most_boxes = std::max(most_boxes, boxes.size());
        if (boxes.size() > 1) {
            std::ranges::for_each(boxes, &QWidget::close);
        }
    });
    watch.start();
    starts->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts->isFinished(); }, 60000));
    EXPECT_EQ(taken, kStarts);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<QMessageBox*> boxes = shown_boxes();
            return boxes.size() == 1 && boxes.front()->text() == busy_notice(later(kStarts));
        },
        10000));
    watch.stop();
    EXPECT_EQ(most_boxes, 1U);

    server->release_held();
    ASSERT_TRUE(ended.wait(20000));
    expect_saved(listed);
    delete ui::testing::top_level("completionWindow");
}

// A picture, a folder or a file that is not there is no package: the window says so, in the
// notice and the log, and keeps the package it has listed, whether the path was dropped onto it
// or handed over.
TEST_F(OpenPackageTest, APathThatIsNoPackageIsNotListed) {
    real_message_boxes = true;
    const QString listed = package("shop.csv");
    const QString picture = dir.filePath(QStringLiteral("商品.jpg"));
    std::ofstream(picture.toStdString(), std::ios::binary)
        << test::jpeg_picture(std::string(100, 'j'));
    const QString folder = dir.filePath(QStringLiteral("folder.csv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    auto program = started(listed);
    ui::MainWindow& window = program->main_window();
    expect_listed(window, listed);
    const auto first = hand_overs_to(*program);

    struct Case {
        const char* name;
        QString path;
        QString says;
    };
    const Case cases[] = {
        {"a picture", picture, QStringLiteral("不是数据包文件：")},
        {"a folder", folder, QStringLiteral("不是数据包文件：")},
        {"a missing file", dir.filePath(QStringLiteral("missing.csv")),
         QStringLiteral("找不到文件：")},
    };
    for (const Case& c : cases) {
        const QString shown = QDir::toNativeSeparators(c.path);
        for (const bool dropped : {true, false}) {
            const char* how = dropped ? "dropped" : "handed over";
            control<QPlainTextEdit>(&window, "编辑框2")->clear();
            if (dropped) {
                EXPECT_TRUE(drop_onto(window, {QUrl::fromLocalFile(c.path)})) << c.name;
            } else {
                EXPECT_TRUE(PackageHandOver(socket_path()).hand_to_running(c.path)) << c.name;
            }
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return log_text(window).contains(c.says + shown); }, 5000))
                << c.name << ", " << how;
            const std::vector<QMessageBox*> boxes = shown_boxes();
            ASSERT_EQ(boxes.size(), 1U) << c.name << ", " << how;
            EXPECT_EQ(boxes.front()->text(), c.says + QStringLiteral("\r\n") + shown)
                << c.name << ", " << how;
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name << ", " << how;
            EXPECT_FALSE(log_text(window).contains(QStringLiteral("读取成功")))
                << c.name << ", " << how;
            EXPECT_EQ(control<QLineEdit>(&window, "编辑框3")->text(),
                      QDir::toNativeSeparators(listed))
                << c.name << ", " << how;
            EXPECT_EQ(control<QLabel>(&window, "透明标签4")->text(), QStringLiteral("2"))
                << c.name << ", " << how;
        }
    }
    EXPECT_TRUE(messages.shown.empty());
}

// A run report named on the command line, as the desktop hands it to picmove when picmove is its
// program for CSV files, opens in the report window; nothing is listed.
TEST_F(OpenPackageTest, AReportOnTheCommandLineOpensInTheReportWindow) {
    const QString file = report("shop_搬家报告.csv");
    auto program = started(file);
    ui::MainWindow& window = program->main_window();
    expect_report_window(file);
    EXPECT_EQ(control<QTabWidget>(&window, "高级选择夹1")->currentIndex(),
              ui::MainWindow::start_page_index);
    EXPECT_EQ(control<QLineEdit>(&window, "编辑框3")->text(), QString());
    EXPECT_TRUE(messages.shown.empty());
}

// A report dropped or handed over, under its own name or renamed, opens in the report window, even
// during a run, which goes on with its package; the seller narrows it to the picture that failed.
// A file under a report's name that holds no report is not listed either: the notice says why.
TEST_F(OpenPackageTest, AReportDroppedOrHandedOverOpensInTheReportWindow) {
    const QString listed = package("shop.csv");
    auto program = running(listed);
    ui::MainWindow& window = program->main_window();
    const auto first = hand_overs_to(*program);
    const QString reports[] = {report("shop_搬家报告_2.csv"), report("renamed.csv")};
    for (const QString& file : reports) {
        for (const bool dropped : {true, false}) {
            SCOPED_TRACE(file.toStdString() + (dropped ? ", dropped" : ", handed over"));
            if (dropped) {
                EXPECT_TRUE(drop_onto(window, {QUrl::fromLocalFile(file)}));
            } else {
                EXPECT_TRUE(PackageHandOver(socket_path()).hand_to_running(file));
            }
            QWidget* shown = expect_report_window(file);
            ASSERT_NE(shown, nullptr);
            control<QCheckBox>(shown, "onlyFailed")->click();
            const QAbstractItemModel* lines = control<QTableView>(shown, "reportTable")->model();
            ASSERT_EQ(lines->rowCount(), 1);
            EXPECT_EQ(lines->index(0, 0).data().toString(), QStringLiteral("2"));
            delete shown;
            EXPECT_EQ(control<QLineEdit>(&window, "编辑框3")->text(),
                      QDir::toNativeSeparators(listed));
            EXPECT_TRUE(window.collect_page()->run_controls().running());
            EXPECT_TRUE(messages.shown.empty());
        }
    }

    const QString no_report = package("other_搬家报告.csv");
    EXPECT_TRUE(drop_onto(window, {QUrl::fromLocalFile(no_report)}));
    EXPECT_EQ(messages.shown,
              (std::vector<ui::testing::Message>{
                  {"提示", no_report.toStdString() + " 不是搬家报告：第一行不是搬家报告的标题"}}));
    EXPECT_EQ(ui::testing::top_level("reportWindow"), nullptr);

    QSignalSpy ended(&window.collect_page()->run_controls(), &ui::RunControls::runEnded);
    server->release_held();
    ASSERT_TRUE(ended.wait(20000));
    expect_saved(listed);
    delete ui::testing::top_level("completionWindow");
}

}  // namespace
}  // namespace picmove::app
