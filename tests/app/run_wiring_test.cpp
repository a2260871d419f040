// The program as a whole moves a package: the run reaches the pictures through the program's own
// network, with the certificate authorities its settings name.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <fstream>

#include "app/application.h"
#include "rules/rule_list.h"
#include "support/recording_server.h"
#include "support/test_certificates.h"
#include "support/test_pictures.h"
#include "tests/ui/ui_test_support.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/main_window.h"
#include "ui/windows/run_controls.h"

namespace picmove::app {
namespace {

using ui::testing::control;

// Sets up an HTTPS picture server, an options file and a package in a temporary folder, starts a
// whole Application on them and clicks through its window as a seller would. Signal spies pace the
// steps: start-up, listing and run each have to finish before the next begins. The completion
// window's count and the server's own record of requests then have to agree on two pictures.
TEST(RunWiring, AStartedProgramMovesPicturesOverHttpsWithTheConfiguredAuthority) {
    QTemporaryDir dir;
    const auto authority = test::make_test_authority("picmove run wiring CA");
    const std::string ca_file = dir.filePath(QStringLiteral("ca.pem")).toStdString();
    ASSERT_TRUE(test::write_text_file(ca_file, authority.ca_pem));
    auto server = test::RecordingServer::start_https(authority.server);
    test::ScriptedAnswer picture;
    picture.body = test::jpeg_picture(std::string(100, 'j'));
    // The default answer serves both addresses, so /b.png gets JPEG bytes too.
    server->set_default(picture);

    const std::string options = dir.filePath(QStringLiteral("options.ini")).toStdString();
    std::ofstream(options, std::ios::binary)
        << "[DL_PIC]\r\nfall=1\r\n[SETTINGS]\r\nca_bundle=" << ca_file << "\r\n";
    const QString package = dir.filePath(QStringLiteral("shop.csv"));
    // Quotes are doubled inside the quoted CSV field: src=""x"" reads as src="x".
    std::ofstream(package.toStdString(), std::ios::binary)
        << "title,description\r\n\"x\",\"<img src=\"\"" << server->url("/a.jpg") << "\"\">"
        << "<img src=\"\"" << server->url("/b.png") << "\"\">\"\r\n";

    // Declared before the program, which gets pointers to them, so they outlive it.
    ui::testing::RecordingMessages messages;
    ui::testing::ChosenPackage chooser;
    chooser.path = package;
    ApplicationSetup setup;
    setup.options_file = options;
    setup.fetch_rules = [](const config::Settings&) { return rules::default_rule_patterns(); };
    setup.messages = &messages;
    setup.chooser = &chooser;
    setup.end_program = [] {};
    setup.closing_pause_ms = 0;
    Application program(std::move(setup));
    // wait() counts only signals that arrive while it runs, so the spy is connected before start()
    // and the signal has to come after start() returns.
    QSignalSpy started(&program, &Application::startupFinished);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(started.wait(10000));

    ui::MainWindow& window = program.main_window();
    // The pictures go beside the package, not into the image space.
    control<QCheckBox>(&window, "选择框2")->setChecked(false);
    control<QPushButton>(&window, "添加到列表2")->click();
    QSignalSpy listed(window.collect_page(), &ui::CollectPage::listingFinished);
    control<QPushButton>(&window, "添加到列表")->click();
    ASSERT_TRUE(listed.wait(10000));
    QSignalSpy ended(&window.collect_page()->run_controls(), &ui::RunControls::runEnded);
    control<QPushButton>(&window, "开始")->click();
    ASSERT_TRUE(ended.wait(20000));

    QWidget* completion = ui::testing::top_level("completionWindow");
    ASSERT_NE(completion, nullptr);
    EXPECT_EQ(control<QLabel>(completion, "透明标签2")->text().toStdString(), "成功下载： 2");
    // Two requests for two pictures: neither was fetched twice.
    EXPECT_EQ(server->requests().size(), 2u);
    // The test deletes this top-level window itself, while the program still exists.
    delete completion;
}

}  // namespace
}  // namespace picmove::app
