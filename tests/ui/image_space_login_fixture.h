#pragma once

// The login window with the real browser, against the marketplace simulator and, where a test
// needs answers the simulator does not give, a recording server in place of one of its hosts;
// both over https with a CA of the test's own.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"
#include "net/cookie_store.h"
#include "net/network.h"
#include "support/marketplace_simulator.h"
#include "support/recording_server.h"
#include "support/test_certificates.h"
#include "support/test_folder.h"
#include "tests/ui/ui_test_support.h"
#include "ui/windows/image_space_login.h"
#include "ui/windows/login_window.h"

namespace picmove::ui::testing {

inline constexpr int kPageLimitMs = 60000;

struct LoginSetup {
    // true: the options name the test's own CA; false: another CA; none: no CA.
    std::optional<bool> trusted = true;
    // Empty: the simulator's.
    std::string login_host{};
    std::string manager_host{};
    // Whether a request that receives nothing for the settings' low-speed time is abandoned.
    bool abandon_slow_answers = true;
};

class ImageSpaceLoginTest : public ::testing::Test {
  protected:
    void start(const LoginSetup& setup = {}) {
        simulator_ = test::MarketplaceSimulator::start(authority_.server);
        ASSERT_TRUE(simulator_);
        simulator_->set_folders({{"宝贝图片", "101"}, {"  详情页", "102"}});
        std::filesystem::path bundle;
        if (setup.trusted) {
            bundle = folder_.path() / "ca.pem";
            const std::string ca =
                *setup.trusted ? authority_.ca_pem : test::make_test_authority("stranger").ca_pem;
            ASSERT_TRUE(test::write_text_file(bundle, ca));
        }
        net::NetworkSettings settings{.cookie_jar = folder_.path() / "cookies.txt",
                                      .ca_bundle = bundle.string()};
        if (!setup.abandon_slow_answers) {
            settings.low_speed_time = 0;
        }
        network_ = std::make_unique<net::Network>(std::move(settings));
        const std::string host = simulator_->host();
        market_ = imagespace::Marketplace{setup.login_host.empty() ? host : setup.login_host,
                                          setup.manager_host.empty() ? host : setup.manager_host,
                                          host, host, ""};
        login_ = std::make_unique<ImageSpaceLogin>(
            LoginServices{*network_, market_, session_, messages_, bundle,
                          QString::fromStdString((folder_.path() / "profile").string())});
    }

    // An https server that the test's own CA signed, to stand in for a marketplace host.
    test::RecordingServer& start_recording_server() {
        server_ = test::RecordingServer::start_https(authority_.server);
        EXPECT_TRUE(server_);
        return *server_;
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
        // The session cookie is HttpOnly: only the browser's cookie store can hand it over.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return login_cookies().find("cookie2=") != std::string::npos; }, kPageLimitMs));
    }

    // Clicks "刷新" and waits until the box shows what it found.
    void refresh(LoginWindow* window) {
        QSignalSpy shown(login_.get(), &ImageSpaceLogin::foldersShown);
        control<QPushButton>(window, "按钮1")->click();
        ASSERT_TRUE(shown.wait(kPageLimitMs));
    }

    // The text of the page the browser shows now.
    static QString page_text(LoginWindow* window) {
        // Shared with the callback, which may come after a wait that gave up.
        auto text = std::make_shared<std::optional<QString>>();
        window->browser()->page()->toPlainText([text](const QString& plain) { *text = plain; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return text->has_value(); }, kPageLimitMs));
        return text->value_or(QString());
    }

    // What a script gives back on the page the view shows now.
    static QVariant run_script(QWebEngineView* view, const QString& script) {
        // Shared with the callback, which may come after a wait that gave up.
        auto result = std::make_shared<std::optional<QVariant>>();
        view->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result->has_value(); }, kPageLimitMs));
        return result->value_or(QVariant());
    }

    std::string login_cookies() const {
        return imagespace::login_cookies(network_->cookie_store(), market_);
    }

    test::TestFolder folder_;
    const test::TestAuthority authority_ = test::make_test_authority("marketplace");
    std::unique_ptr<test::MarketplaceSimulator> simulator_;
    std::unique_ptr<test::RecordingServer> server_;
    std::unique_ptr<net::Network> network_;
    imagespace::Marketplace market_;
    imagespace::Session session_;
    RecordingMessages messages_;
    std::unique_ptr<ImageSpaceLogin> login_;
};

}  // namespace picmove::ui::testing
