// The program as a whole uploads a package's pictures into the marketplace simulator: the run
// logs in at its start and at continue, uploads with two workers into the folder chosen, empties
// a protected picture and keeps a picture the upload service refuses in the list.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/application.h"
#include "base/text/gbk_search.h"
#include "imagespace/session/folder_refresh.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"
#include "net/cookie_store.h"
#include "net/network.h"
#include "rules/rule_list.h"
#include "support/marketplace_simulator.h"
#include "support/recording_server.h"
#include "support/test_certificates.h"
#include "support/test_folder.h"
#include "support/test_pictures.h"
#include "tests/ui/ui_test_support.h"
#include "ui/widgets/address_list_view.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/image_space_login.h"
#include "ui/windows/login_window.h"
#include "ui/windows/main_window.h"
#include "ui/windows/run_controls.h"

namespace picmove::app {
namespace {

using namespace std::string_literals;
using ui::testing::control;

const std::string kJpeg = test::jpeg_picture(std::string(100, 'j'));
const std::string kProtected = test::png_picture(std::string(200, 'p'));
const std::string kRefused = test::gif_picture(std::string(100, 'g'));

// Binary mode keeps the CRLF line ends, so the result can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class UploadRun : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto authority = test::make_test_authority("picmove upload run CA");
        const std::filesystem::path ca = folder_.path() / "ca.pem";
        ASSERT_TRUE(test::write_text_file(ca, authority.ca_pem));
        simulator_ = test::MarketplaceSimulator::start(authority.server);
        ASSERT_NE(simulator_, nullptr);
        simulator_->set_folders({{"宝贝图片", "11"}, {"详情", "12"}});
        simulator_->protect_uploads_of(kProtected);
        simulator_->refuse_uploads_of(kRefused);
        pictures_ = test::RecordingServer::start_https(authority.server);
        for (const auto& [path, picture] :
             {std::pair{"/a.jpg", kJpeg}, {"/p.png", kProtected}, {"/r.gif", kRefused}}) {
            test::ScriptedAnswer answer;
            answer.body = picture;
            pictures_->script(path, {answer});
        }

        const std::string host = simulator_->host();
        market_ = imagespace::Marketplace{host, host, host, host, ""};
        std::ofstream(options_, std::ios::binary)
            << "[DL_PIC]\r\nfall=1\r\nqchd=1\r\n[SETTINGS]\r\nlogin_host=" << host
            << "\r\nmanager_host=" << host << "\r\nupload_host=" << host
            << "\r\npublish_host=" << host << "\r\nform_signature=" << std::string(106, 'S')
            << "%3D%3D\r\nca_bundle=" << ca.string() << "\r\n";
        package_text_ = "title,description\r\n\"item\",\"<P>shop</P>";
        for (const char* path : {"/a.jpg", "/p.png", "/r.gif"}) {
            package_text_ += "<IMG src=\"\"" + pictures_->url(path) + "\"\">";
        }
        package_text_ += "\"\r\n";
        std::ofstream(package_, std::ios::binary) << package_text_;

        chooser_.path = QString::fromStdString(package_.string());
        ApplicationSetup setup;
        setup.options_file = options_;
        setup.cookie_jar = folder_.path() / "cookies.txt";
        setup.login_profile_folder = QString::fromStdString((folder_.path() / "profile").string());
        setup.fetch_rules = [](const config::Settings&) { return rules::default_rule_patterns(); };
        setup.messages = &messages_;
        setup.chooser = &chooser_;
        setup.end_program = [] {};
        setup.closing_pause_ms = 0;
        program_ = std::make_unique<Application>(std::move(setup));
        QSignalSpy started(program_.get(), &Application::startupFinished);
        ASSERT_TRUE(program_->start());
        ASSERT_TRUE(started.wait(10000));
    }

    void TearDown() override {
        // The completion window is a top-level widget that is looked up by its object name.
        // Deleting it here keeps it from being found by a later test in the same process. The loop
        // runs over a returned list, not over Qt's own.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QStringLiteral("completionWindow")) {
                delete window;
            }
        }
        // The program goes before the servers, the message recorder and the chooser, which it may
        // use until its end.
        program_.reset();
    }

    ui::MainWindow& window() { return program_->main_window(); }
    ui::RunControls& run() { return window().collect_page()->run_controls(); }

    void list_package() {
        control<QPushButton>(&window(), "添加到列表2")->click();
        // The spy is connected before the click that starts the listing, so the signal cannot be
        // missed. The first button has to come before it, since the package must be chosen before
        // it can be listed.
        QSignalSpy listed(window().collect_page(), &ui::CollectPage::listingFinished);
        control<QPushButton>(&window(), "添加到列表")->click();
        ASSERT_TRUE(listed.wait(10000));
    }

    // What the seller does in the login window: logs in on the page, refreshes, picks the second
    // folder, takes the pictures private with a watermark and confirms.
    bool log_in_as_the_seller() {
        ++logins_;
        net::CookieStore& store = program_->network().cookie_store();
        for (const std::string& cookie : simulator_->lasting_login()) {
            store.add_cookie(simulator_->url("/"), cookie);
        }
        imagespace::Session& session = program_->image_space_session();
        const imagespace::FolderRefresh refresh =
            imagespace::refresh_folders(program_->network(), market_, session);
        if (refresh.folders.size() < 2) {
            return false;
        }
        return session.confirm(
            imagespace::login_cookies(store, market_),
            {.folder_id = refresh.folders[1].id, .public_pictures = false, .watermark = true});
    }

    test::TestFolder folder_;
    const std::filesystem::path options_ = folder_.path() / "options.ini";
    const std::filesystem::path package_ = folder_.path() / "shop.csv";
    std::string package_text_;
    std::unique_ptr<test::MarketplaceSimulator> simulator_;
    std::unique_ptr<test::RecordingServer> pictures_;
    imagespace::Marketplace market_;
    ui::testing::RecordingMessages messages_;
    ui::testing::ChosenPackage chooser_;
    std::unique_ptr<Application> program_;
    int logins_ = 0;
};

TEST_F(UploadRun, UploadsIntoTheChosenFolderEmptiesProtectedPicturesAndKeepsRefusedOnes) {
    EXPECT_TRUE(control<QCheckBox>(&window(), "选择框2")->isChecked())
        << "every start of the program begins with uploading on";
    list_package();
    run().set_login([this] { return log_in_as_the_seller(); });
    QSignalSpy ended(&run(), &ui::RunControls::runEnded);
    control<QPushButton>(&window(), "开始")->click();
    EXPECT_EQ(logins_, 1);
    // A paused run that uploads asks for the login again when it goes on.
    auto* pause = control<QPushButton>(&window(), "暂停按钮");
    if (pause->isEnabled()) {
        pause->click();
        pause->click();
        EXPECT_EQ(logins_, 2);
    }
    ASSERT_TRUE(ended.wait(60000));

    QWidget* completion = ui::testing::top_level("completionWindow");
    ASSERT_NE(completion, nullptr);
    EXPECT_EQ(control<QLabel>(completion, "透明标签4")->text().toStdString(), "下载总数： 3");
    EXPECT_EQ(control<QLabel>(completion, "透明标签2")->text().toStdString(),
              "成功下载： 3   其中上传失账： 1 请点开始处理重新上传！   其中有保护已置空： 1 张");
    EXPECT_EQ(control<QLabel>(completion, "透明标签3")->text().toStdString(), "下载失败： 0");

    const auto uploads = simulator_->stored_uploads();
    ASSERT_EQ(uploads.size(), 2u);
    for (const auto& [file_id, upload] : uploads) {
        EXPECT_EQ(upload.folder_id, "12");
        EXPECT_EQ(upload.public_flag, "false");
        EXPECT_EQ(upload.watermark_flag, "true");
    }
    const std::string uploaded_id = simulator_->file_id_of(kJpeg);
    const std::string protected_id = simulator_->file_id_of(kProtected);
    ASSERT_FALSE(uploaded_id.empty());
    ASSERT_FALSE(protected_id.empty());
    const std::string uploaded_address = uploads.at(uploaded_id).address;
    EXPECT_EQ(simulator_->deleted(), std::vector<std::string>{protected_id});

    std::string expected =
        base::replace_all(package_text_, pictures_->url("/a.jpg"), uploaded_address);
    expected = base::replace_all(expected, pictures_->url("/p.png"), "");
    EXPECT_EQ(file_text(package_), expected);
    // The refused picture waits in the list for the next start.
    auto* rows = control<ui::AddressListView>(&window(), "超级列表框1");
    ASSERT_EQ(rows->row_count(), 1);
    EXPECT_EQ(rows->row_text(0).substr(1), pictures_->url("/r.gif"));
    EXPECT_TRUE(messages_.shown.empty());
}

// A login that ends during the run pauses it and asks for a new one; the pictures that met the
// ended login go up after it, and none of them counts as failed.
TEST_F(UploadRun, ALoginThatEndsDuringTheRunAsksForANewOneAndTheRunGoesOn) {
    simulator_->expire_session_after(1);
    list_package();
    run().set_login([this] { return log_in_as_the_seller(); });
    QSignalSpy ended(&run(), &ui::RunControls::runEnded);
    control<QPushButton>(&window(), "开始")->click();
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(logins_, 2);
    EXPECT_EQ(control<QPushButton>(&window(), "暂停按钮")->text().toStdString(), "暂停");

    QWidget* completion = ui::testing::top_level("completionWindow");
    ASSERT_NE(completion, nullptr);
    // The first picture's check comes after its upload's pace: when the new login came first it
    // is made, otherwise it met the ended login, and the picture is kept and counted for the
    // seller to look at. The protected picture's refusal means something only after a pass: it
    // is emptied then, and otherwise kept and counted too.
    const std::string done = control<QLabel>(completion, "透明标签2")->text().toStdString();
    const std::string failed_uploads = "成功下载： 3   其中上传失账： 1 请点开始处理重新上传！";
    const std::string unchecked = "，已按未保护上传，请到图片空间查看！";
    const std::set<std::string> possible = {
        failed_uploads + "   其中有保护已置空： 1 张",
        failed_uploads + "   其中未能检查保护： 1 张" + unchecked,
        failed_uploads + "   其中未能检查保护： 1 张" + unchecked + "   其中有保护已置空： 1 张",
        failed_uploads + "   其中未能检查保护： 2 张" + unchecked};
    EXPECT_EQ(possible.count(done), 1u) << done;
    const std::string uploaded_id = simulator_->file_id_of(kJpeg);
    const std::string protected_id = simulator_->file_id_of(kProtected);
    ASSERT_FALSE(uploaded_id.empty());
    ASSERT_FALSE(protected_id.empty());
    // Whichever of the two workers' pictures went up first met the ended login at its check; the
    // protected one is emptied only when its own check was made.
    const auto uploads = simulator_->stored_uploads();
    std::string expected =
        base::replace_all(package_text_, pictures_->url("/a.jpg"), uploads.at(uploaded_id).address);
    const bool emptied = simulator_->deleted() == std::vector<std::string>{protected_id};
    EXPECT_TRUE(emptied || simulator_->deleted().empty());
    expected = base::replace_all(expected, pictures_->url("/p.png"),
                                 emptied ? "" : uploads.at(protected_id).address);
    EXPECT_EQ(file_text(package_), expected);
}

// The real login window: cancelled at the start, it starts nothing and says nothing.
TEST_F(UploadRun, ALoginCancelledAtTheStartStartsNoRun) {
    list_package();
    bool window_shown = false;
    // The click on the start button does not return while the login window is open, so the
    // cancelling must be queued beforehand. The timer fires inside the window's event loop and
    // presses its button there.
    QTimer::singleShot(0, [&] {
        ui::LoginWindow* login = program_->image_space_login().window();
        // The result is stored and checked after the click, so a window that never appeared shows
        // up as a failed expectation.
        window_shown = login != nullptr && login->isVisible();
        if (login != nullptr) {
            control<QPushButton>(login, "按钮3")->click();
        }
    });
    control<QPushButton>(&window(), "开始")->click();
    EXPECT_TRUE(window_shown);
    EXPECT_FALSE(run().running());
    EXPECT_TRUE(control<QPushButton>(&window(), "开始")->isEnabled());
    // The cancelling must not linger in the session, or it could affect the next start. The checks
    // after it show that no picture was fetched or uploaded and that the package is unchanged.
    EXPECT_FALSE(program_->image_space_session().login_cancelled());
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(simulator_->counters().uploads, 0u);
    EXPECT_TRUE(pictures_->requests().empty());
    EXPECT_EQ(file_text(package_), package_text_);
}

}  // namespace
}  // namespace picmove::app
