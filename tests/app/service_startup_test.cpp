// Start-up against the rule service: the one built into the program, a picmove-service of its
// own named by the settings, a slow one, and a service that cannot be reached.

#include <QAbstractButton>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <algorithm>
#include <chrono>
#include <fstream>

#include "app/application.h"
#include "rules/rule_list.h"
#include "support/recording_server.h"
#include "tests/ui/fake_desktop.h"
#include "tests/ui/ui_test_support.h"
#include "ui/bridge/desktop_opener.h"
#include "ui/windows/help_page.h"
#include "ui/windows/loading_window.h"
#include "ui/windows/main_window.h"
#include "ui/windows/start_page.h"

namespace picmove::app {
namespace {

using ui::testing::control;
using ui::testing::Message;

// A loopback port that nothing listens on at the moment.
int free_port() {
    // Port 0 lets the system pick an unused port. The probe closes when this function returns, so
    // the number is released and not reserved. Callers use it straight away.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class ServiceStartupTest : public ::testing::Test {
  protected:
    ApplicationSetup setup(const std::string& service_base = {}) {
        const std::filesystem::path options =
            dir.filePath(QStringLiteral("options.ini")).toStdU16String();
        if (!service_base.empty()) {
            std::ofstream(options, std::ios::binary)
                << "[SETTINGS]\r\nservice=" << service_base << "\r\n";
        }
        ApplicationSetup s;
        s.options_file = options;
        s.messages = &messages;
        s.chooser = &chooser;
        s.end_program = [] {};
        s.closing_pause_ms = 0;
        return s;
    }

    // The address is checked at once, but the page may still be loading. An ASSERT that fails here
    // leaves only this helper, and the calling test goes on.
    static void expect_page(QWebEngineView* view, const std::string& address) {
        EXPECT_EQ(view->url(), QUrl(QString::fromStdString(address)));
        // An empty title is taken as a page not loaded yet, and only then is the signal awaited.
        // Waiting after the load had ended would run into the 30 second limit, because the spy
        // sees only later signals.
        if (view->title().isEmpty()) {
            QSignalSpy loaded(view, &QWebEngineView::loadFinished);
            ASSERT_TRUE(loaded.wait(30000));
            EXPECT_TRUE(loaded.first().first().toBool());
        }
    }

    QTemporaryDir dir;
    ui::testing::RecordingMessages messages;
    ui::testing::ChosenPackage chooser;
    // Takes the addresses opened, as a web browser would.
    ui::testing::FakeDesktop desktop;
};

TEST_F(ServiceStartupTest, BuiltInServiceGivesRulesAndPages) {
    Application program(setup());
    QSignalSpy finished(&program, &Application::startupFinished);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(program.rule_patterns(), rules::default_rule_patterns());
    const std::string base = program.service_base();
    EXPECT_TRUE(base.starts_with("http://127.0.0.1:") && base.ends_with("/move")) << base;

    ui::MainWindow& window = program.main_window();
    expect_page(window.start_page()->news_view(), base + "/news.html");
    expect_page(window.help_page()->help_view(), base + "/help.html");
    EXPECT_EQ(window.start_page()->news_view()->title(), QStringLiteral("栖木坊淘宝图片搬家工具"));

    const std::string guide = base + "/guide.html";
    ui::DesktopOpener* opener = window.desktop_opener();
    QSignalSpy answered(opener, &ui::DesktopOpener::answered);
    control<QAbstractButton>(window.start_page(), "按钮2")->click();
    ASSERT_TRUE(answered.wait(10000));
    EXPECT_EQ(desktop.calls(), std::vector<QStringList>{{QString::fromStdString(guide)}});
    EXPECT_TRUE(messages.shown.empty());

    // Where no program opens web pages the seller is told so, and where the page is.
    desktop.exit_with(3);
    control<QAbstractButton>(window.start_page(), "按钮2")->click();
    ASSERT_TRUE(answered.wait(10000));
    EXPECT_EQ(messages.shown, (std::vector<ui::testing::Message>{
                                  {"提示", "无法打开 " + guide + "：没有可以打开它的程序"}}));
}

TEST_F(ServiceStartupTest, ServiceNamedBySettingsIsUsed) {
    const QString rules = dir.filePath(QStringLiteral("rules.txt"));
    // The line with # is a comment to the service. The other two lines must come back as the
    // patterns, in this order.
    std::ofstream(rules.toStdString()) << "# two rules of this service\nsrc=(\"[^\"]+)\nlast\n";
    const int port = free_port();
    QProcess service;
    service.setProgram(QStringLiteral(PICMOVE_SERVICE));
    service.setArguments({QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                          QStringLiteral("--rules"), rules});
    service.start();
    // The first output is the sign that the service is up, so the program is not started before
    // it. Reading it here also empties the buffer for the check at the end.
    ASSERT_TRUE(service.waitForReadyRead(10000)) << service.readAllStandardError().toStdString();
    ASSERT_TRUE(service.readAllStandardOutput().contains("127.0.0.1"));

    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/move";
    // The settings carry a trailing slash, while service_base() is expected without one. The page
    // addresses appended to it then hold a single slash.
    Application program(setup(base + "/"));
    QSignalSpy finished(&program, &Application::startupFinished);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(program.rule_patterns(), (std::vector<std::string>{"src=(\"[^\"]+)", "last"}));
    EXPECT_EQ(program.service_base(), base);
    expect_page(program.main_window().start_page()->news_view(), base + "/news.html");

    // Output that arrived before the process ended can still be read afterwards. It must show that
    // the rules were requested from this process and not from the built-in service.
    service.terminate();
    EXPECT_TRUE(service.waitForFinished(10000));
    EXPECT_TRUE(service.readAllStandardOutput().contains("GET /move/logo311.php?un="));
}

TEST_F(ServiceStartupTest, LoadingWindowKeepsHandlingEventsWhileASlowServiceAnswers) {
    const std::vector<std::string> patterns = {"src=(\"[^\"]+)", "last"};
    auto server = test::RecordingServer::start_http();
    test::ScriptedAnswer rules;
    rules.body = rules::encode_rule_list(patterns);
    // With a tick every 20 ms, this delay leaves room for about 75 ticks. The test asks for only
    // 5, so a busy machine does not fail it.
    rules.delay = std::chrono::milliseconds(1500);
    server->script("/move/logo311.php", {rules});

    Application program(setup(server->url("/move")));
    QSignalSpy finished(&program, &Application::startupFinished);
    int ticks_while_asked = 0;
    std::vector<QString> statuses;
    QTimer tick;
    tick.setInterval(20);
    // Ticks count only once the server has received the rule request. Earlier ones would prove
    // nothing about the wait for its answer.
    const auto rules_asked = [&] {
        const auto requests = server->requests();
        return std::ranges::any_of(requests, [](const test::ReceivedRequest& request) {
            return request.target.starts_with("/move/logo311.php");
        });
    };
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (program.loading_window() == nullptr || !rules_asked()) {
            return;
        }
        ++ticks_while_asked;
        statuses.push_back(control<QLabel>(program.loading_window(), "透明标签1")->text());
    });
    tick.start();
    ASSERT_TRUE(program.start());
    // The count is taken before finished.wait() runs the event loop again. It therefore holds only
    // ticks handled inside start(), which shows that start() itself keeps events going.
    const int ticks_during_start = ticks_while_asked;
    ASSERT_TRUE(finished.wait(10000));

    EXPECT_GE(ticks_during_start, 5);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), QStringLiteral("正在加载预定信息--"));
    EXPECT_EQ(program.rule_patterns(), patterns);
    EXPECT_TRUE(program.main_window().isVisible());
    EXPECT_TRUE(messages.shown.empty());
}

// A failed start is reported by the return value, so no signal is awaited. The loading window must
// still exist afterwards and show the same text as the message, while the main window stays
// hidden.
TEST_F(ServiceStartupTest, UnreachableServiceEndsTheStartWithItsMessage) {
    Application program(setup("http://127.0.0.1:" + std::to_string(free_port()) + "/move"));
    EXPECT_FALSE(program.start());
    EXPECT_EQ(messages.shown, (std::vector<Message>{{"提示", "预定信息 加载失败，请重新启动--"}}));
    ASSERT_NE(program.loading_window(), nullptr);
    EXPECT_EQ(control<QLabel>(program.loading_window(), "透明标签1")->text(),
              QStringLiteral("预定信息 加载失败，请重新启动--"));
    EXPECT_FALSE(program.main_window().isVisible());
}

}  // namespace
}  // namespace picmove::app
