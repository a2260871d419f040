// Opening a package from outside the window: dropped onto the window.

#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <fstream>

#include "app/application.h"
#include "rules/rule_list.h"
#include "support/recording_server.h"
#include "tests/ui/ui_test_support.h"
#include "ui/collect_page.h"
#include "ui/main_window.h"

namespace picmove::app {
namespace {

using ui::testing::control;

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

    // A started program with its main window shown.
    std::unique_ptr<Application> started() {
        ApplicationSetup setup;
        setup.options_file =
            std::filesystem::path(dir.filePath(QStringLiteral("options.ini")).toStdU16String());
        setup.fetch_rules = [](const config::Settings&) { return rules::default_rule_patterns(); };
        setup.messages = &messages;
        setup.chooser = &chooser;
        setup.end_program = [] {};
        setup.closing_pause_ms = 0;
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

    QTemporaryDir dir;
    ui::testing::RecordingMessages messages;
    ui::testing::ChosenPackage chooser;
    std::unique_ptr<test::RecordingServer> server = test::RecordingServer::start_http();
};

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
        QMimeData data;
        data.setUrls(c.urls);
        const QPoint at = window.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(control<QLineEdit>(&window, "编辑框3")->text(), QString()) << c.name;
            continue;
        }
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        expect_listed(window, file);
    }
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace picmove::app
