// The login window with the real browser against the marketplace simulator: the seller logs in on
// the page, the login cookies reach the cookie store, "刷新" lists the folders, "确认" captures
// the session; "取消" and "确认" too early as the seller would meet them; and a certificate the
// configured CAs do not sign is never accepted.

#include "ui/image_space_login.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <memory>
#include <optional>

#include "imagespace/marketplace.h"
#include "imagespace/session.h"
#include "net/cookie_store.h"
#include "net/network.h"
#include "support/marketplace_simulator.h"
#include "support/test_certificates.h"
#include "support/test_folder.h"
#include "tests/ui/ui_test_support.h"
#include "ui/login_window.h"

namespace picmove::ui {
namespace {

using testing::Message;
using testing::RecordingMessages;

constexpr int kPageLimitMs = 60000;

class ImageSpaceLoginTest : public ::testing::Test {
  protected:
    // trusted: the options name the simulator's own CA; otherwise another CA, or none.
    void start(std::optional<bool> trusted = true) {
        const test::TestAuthority authority = test::make_test_authority("marketplace");
        simulator_ = test::MarketplaceSimulator::start(authority.server);
        ASSERT_TRUE(simulator_);
        simulator_->set_folders({{"宝贝图片", "101"}, {"  详情页", "102"}});
        std::filesystem::path bundle;
        if (trusted) {
            bundle = folder_.path() / "ca.pem";
            const std::string ca =
                *trusted ? authority.ca_pem : test::make_test_authority("stranger").ca_pem;
            ASSERT_TRUE(test::write_text_file(bundle, ca));
        }
        network_ = std::make_unique<net::Network>(net::NetworkSettings{
            .cookie_jar = folder_.path() / "cookies.txt", .ca_bundle = bundle.string()});
        const std::string host = simulator_->host();
        market_ = imagespace::Marketplace{host, host, host, host, ""};
        login_ = std::make_unique<ImageSpaceLogin>(
            LoginServices{*network_, market_, session_, messages_, bundle,
                          QString::fromStdString((folder_.path() / "profile").string())});
    }

    void TearDown() override {
        login_.reset();
        QTest::qWait(0);
    }

    // Opens the window and waits for its first page.
    LoginWindow* open_at_login_page(bool* loaded_ok) {
        LoginWindow* window = login_->open(nullptr);
        QSignalSpy loaded(window->browser(), &QWebEngineView::loadFinished);
        EXPECT_TRUE(loaded.wait(kPageLimitMs));
        *loaded_ok = !loaded.isEmpty() && loaded.first().first().toBool();
        return window;
    }

    // What the seller does on the marketplace's page.
    void log_in_on_page(LoginWindow* window) {
        QSignalSpy loaded(window->browser(), &QWebEngineView::loadFinished);
        window->browser()->page()->runJavaScript(
            QStringLiteral("document.querySelector('[name=TPL_username]').value = 'seller';"
                           "document.querySelector('[name=TPL_password]').value = 'secret';"
                           "document.forms[0].submit();"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return window->browser()->url().path() ==
                           QStringLiteral("/redaction/manager.htm") &&
                       !loaded.isEmpty();
            },
            kPageLimitMs));
    }

    std::string login_cookies() const {
        return imagespace::login_cookies(network_->cookie_store(), market_);
    }

    test::TestFolder folder_;
    std::unique_ptr<test::MarketplaceSimulator> simulator_;
    std::unique_ptr<net::Network> network_;
    imagespace::Marketplace market_;
    imagespace::Session session_;
    RecordingMessages messages_;
    std::unique_ptr<ImageSpaceLogin> login_;
};

TEST_F(ImageSpaceLoginTest, TheLoginOnThePageListsTheFoldersAndIsCapturedAtConfirm) {
    start();
    bool loaded_ok = false;
    LoginWindow* window = open_at_login_page(&loaded_ok);
    ASSERT_TRUE(loaded_ok) << "the simulator's CA is configured, so its page must load";
    EXPECT_EQ(window->browser()->url().path(), QStringLiteral("/member/login.jhtml"));
    log_in_on_page(window);
    // The session cookie is HttpOnly: only the browser's cookie store can hand it over.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return login_cookies().find("cookie2=") != std::string::npos; }, kPageLimitMs));

    QSignalSpy shown(login_.get(), &ImageSpaceLogin::foldersShown);
    auto* refresh = testing::control<QPushButton>(window, "按钮1");
    refresh->click();
    ASSERT_TRUE(shown.wait(kPageLimitMs));
    auto* folders = testing::control<QComboBox>(window, "组合框1");
    ASSERT_EQ(folders->count(), 2);
    EXPECT_EQ(folders->itemText(0), QStringLiteral("宝贝图片"));
    EXPECT_EQ(folders->itemText(1), QStringLiteral("详情页"));
    EXPECT_EQ(folders->currentIndex(), 0);
    EXPECT_TRUE(refresh->isEnabled());

    folders->setCurrentIndex(1);
    testing::control<QCheckBox>(window, "选择框2")->setChecked(true);
    QSignalSpy finished(login_.get(), &ImageSpaceLogin::finished);
    testing::control<QPushButton>(window, "按钮2")->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_TRUE(finished.first().first().toBool());
    EXPECT_TRUE(messages_.shown.empty());
    const imagespace::UploadTarget target = session_.upload_target();
    EXPECT_EQ(target.folder_id, "102");
    EXPECT_EQ(target.public_flag, "true");
    EXPECT_EQ(target.watermark_flag, "true");
    EXPECT_NE(session_.cookie_text().find("cookie2="), std::string::npos);
    EXPECT_NE(session_.cookie_text().find("_tb_token_="), std::string::npos);
    EXPECT_FALSE(session_.login_cancelled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return login_->window() == nullptr; }, kPageLimitMs));
    // The browser's profile keeps the login too: only the seller may read it.
    EXPECT_EQ(std::filesystem::status(folder_.path() / "profile").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(ImageSpaceLoginTest, ConfirmBeforeLoggingInSaysSoAndTheWindowStays) {
    start();
    session_.replace_cookie_text("earlier=1");
    bool loaded_ok = false;
    LoginWindow* window = open_at_login_page(&loaded_ok);
    QSignalSpy finished(login_.get(), &ImageSpaceLogin::finished);
    testing::control<QPushButton>(window, "按钮2")->click();
    EXPECT_EQ(messages_.shown,
              (std::vector<Message>{{"信息：", "未登陆或未选择图片上传存放的文件夹！"}}));
    EXPECT_EQ(session_.cookie_text(), "");
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_TRUE(window->isVisible()) << "the close box must not close the login window";
    testing::control<QPushButton>(window, "按钮3")->click();
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ImageSpaceLoginTest, CancelLeavesTheEarlierSessionAndSaysSo) {
    start();
    session_.replace_folder_ids({"7"});
    ASSERT_TRUE(session_.confirm("earlier=1", {.folder_id = "7", .public_pictures = false}));
    bool loaded_ok = false;
    LoginWindow* window = open_at_login_page(&loaded_ok);
    QSignalSpy finished(login_.get(), &ImageSpaceLogin::finished);
    testing::control<QPushButton>(window, "按钮3")->click();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_TRUE(session_.login_cancelled());
    EXPECT_EQ(session_.cookie_text(), "earlier=1");
    EXPECT_EQ(session_.upload_target().folder_id, "7");
    EXPECT_EQ(session_.upload_target().public_flag, "false");
}

// A CA of the seller's own choosing is trusted for the marketplace it signs; any other
// certificate the browser refuses stays refused, and the page is never asked for.
TEST_F(ImageSpaceLoginTest, ACertificateNoConfiguredCaSignsIsRefused) {
    for (const std::optional<bool> trusted : {std::optional<bool>(false), std::optional<bool>()}) {
        SCOPED_TRACE(trusted ? "another CA configured" : "no CA configured");
        login_.reset();
        start(trusted);
        bool loaded_ok = true;
        LoginWindow* window = open_at_login_page(&loaded_ok);
        EXPECT_FALSE(loaded_ok);
        EXPECT_EQ(simulator_->counters().logins, 0U);
        testing::control<QPushButton>(window, "按钮3")->click();
    }
}

}  // namespace
}  // namespace picmove::ui
