// The login window with the real browser against the marketplace simulator: the seller logs in on
// the page, the login cookies reach the cookie store, "刷新" lists the folders, "确认" captures
// the session; "取消" and "确认" too early as the seller would meet them; and a certificate the
// configured CAs do not sign is never accepted.

#include "ui/windows/image_space_login.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imagespace/session/session.h"
#include "support/recording_server.h"
#include "tests/ui/image_space_login_fixture.h"

namespace picmove::ui {
namespace {

using testing::ImageSpaceLoginTest;
using testing::kPageLimitMs;
using testing::Message;

TEST_F(ImageSpaceLoginTest, TheLoginOnThePageListsTheFoldersAndIsCapturedAtConfirm) {
    start();
    bool loaded_ok = false;
    LoginWindow* window = open_at_login_page(&loaded_ok);
    ASSERT_TRUE(loaded_ok) << "the simulator's CA is configured, so its page must load";
    EXPECT_EQ(window->browser()->url().path(), QStringLiteral("/member/login.jhtml"));
    log_in_on_page(window);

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
// certificate the browser refuses stays refused, the page is never asked for, and the browser
// says the certificate was refused.
TEST_F(ImageSpaceLoginTest, ACertificateNoConfiguredCaSignsIsRefused) {
    for (const std::optional<bool> trusted : {std::optional<bool>(false), std::optional<bool>()}) {
        SCOPED_TRACE(trusted ? "another CA configured" : "no CA configured");
        login_.reset();
        start({.trusted = trusted});
        bool loaded_ok = true;
        LoginWindow* window = open_at_login_page(&loaded_ok);
        EXPECT_FALSE(loaded_ok);
        EXPECT_EQ(simulator_->counters().logins, 0U);
        // Our page, not the browser's "site cannot be reached": the seller learns why.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page_text(window).contains(QStringLiteral("证书不被信任")); },
            kPageLimitMs));
        const QString text = page_text(window);
        EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1 出示的证书不被信任")))
            << text.toStdString();
        testing::control<QPushButton>(window, "按钮3")->click();
    }
}

// The box is pick-only: whatever the seller types, the pictures go into the folder it shows. A
// folder whose name is empty shows its id and is confirmed by it.
TEST_F(ImageSpaceLoginTest, TheFolderConfirmedIsTheFolderTheBoxShows) {
    start();
    simulator_->set_folders({{"宝贝图片", "101"}, {"详情页", "102"}, {"", "103"}});
    struct Case {
        const char* typed;
        const char* shown;
        const char* folder_id;
    };
    const Case cases[] = {
        {"详情页", "详情页", "102"},
        {"新建文件夹", "宝贝图片", "101"},
        {"103", "103", "103"},
    };
    bool logged_in = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool loaded_ok = false;
        LoginWindow* window = open_at_login_page(&loaded_ok);
        ASSERT_TRUE(loaded_ok);
        if (!logged_in) {
            log_in_on_page(window);
            logged_in = true;
        }
        refresh(window);
        auto* folders = testing::control<QComboBox>(window, "组合框1");
        EXPECT_FALSE(folders->isEditable());
        ASSERT_EQ(folders->count(), 3);
        EXPECT_EQ(folders->itemText(2), QStringLiteral("103"));
        // Key by key, as a seller types; QTest's own typing knows only ASCII.
        for (const QChar typed : QString::fromUtf8(c.typed)) {
            QTest::sendKeyEvent(QTest::Click, folders, Qt::Key_unknown, QString(typed),
                                Qt::NoModifier);
        }
        EXPECT_EQ(folders->currentText().toStdString(), c.shown);
        QSignalSpy finished(login_.get(), &ImageSpaceLogin::finished);
        testing::control<QPushButton>(window, "按钮2")->click();
        ASSERT_EQ(finished.count(), 1);
        EXPECT_TRUE(messages_.shown.empty());
        EXPECT_EQ(session_.upload_target().folder_id, c.folder_id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return login_->window() == nullptr; }, kPageLimitMs));
    }
}

// The program speaks Chinese only, and so does its browser whatever the system's language: the
// marketplace is asked for Chinese pages, a page's script learns Chinese, the browser's menus read
// Chinese, and the browsers of the other pages of the program (news, help) speak Chinese too.
TEST_F(ImageSpaceLoginTest, TheBrowserSpeaksChinese) {
    test::RecordingServer& pages = start_recording_server();
    test::ScriptedAnswer page;
    page.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    page.body = "<html><body>会员登录</body></html>";
    pages.set_default(page);
    start({.login_host = pages.host()});
    bool loaded_ok = false;
    LoginWindow* window = open_at_login_page(&loaded_ok);
    ASSERT_TRUE(loaded_ok);
    const std::vector<test::ReceivedRequest> asked = pages.requests();
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.front().head.find("\r\nAccept-Language: zh-CN"), std::string::npos)
        << asked.front().head;
    EXPECT_EQ(run_script(window->browser(), QStringLiteral("navigator.language")).toString(),
              QStringLiteral("zh-CN"));
    EXPECT_EQ(window->browser()->page()->action(QWebEnginePage::Back)->text(),
              QStringLiteral("后退"));

    const std::unique_ptr<test::RecordingServer> service = test::RecordingServer::start_http();
    ASSERT_TRUE(service);
    service->set_default(page);
    QWebEngineView news;
    QSignalSpy loaded(&news, &QWebEngineView::loadFinished);
    news.setUrl(QUrl(QString::fromStdString(service->url("/move/news.html"))));
    ASSERT_TRUE(loaded.wait(kPageLimitMs));
    EXPECT_EQ(run_script(&news, QStringLiteral("navigator.language")).toString(),
              QStringLiteral("zh-CN"));
}

}  // namespace
}  // namespace picmove::ui
