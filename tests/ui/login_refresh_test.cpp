// "刷新" in the login window when it lists no folders: the window says why under its buttons,
// readable and with every control of the window where it was; and a refresh never holds the
// window up, not even while the marketplace holds the refresh of an earlier showing.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "imagespace/session/folder_refresh.h"
#include "support/recording_server.h"
#include "tests/ui/image_space_login_fixture.h"
#include "ui/widgets/controls.h"
#include "ui/windows/image_space_login.h"
#include "ui/windows/login_window.h"

namespace picmove::ui {
namespace {

using testing::control;
using testing::ImageSpaceLoginTest;
using testing::kPageLimitMs;

// Where each control of the window definitions stands.
std::map<QString, QRect> defined_controls(const LoginWindow* window) {
    std::map<QString, QRect> places;
    for (const QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != window->refresh_problem_label()) {
            places.emplace(child->objectName(), child->geometry());
        }
    }
    return places;
}

enum class Failure { not_logged_in, certificate_refused, no_answer };

std::string reason(imagespace::RefreshProblem problem) {
    imagespace::FolderRefresh refresh;
    refresh.problem = problem;
    return imagespace::refresh_problem_text(refresh);
}

TEST_F(ImageSpaceLoginTest, ARefreshThatListsNoFoldersSaysWhyUnderTheButtons) {
    struct Case {
        const char* name;
        Failure failure;
        imagespace::RefreshProblem problem;
    };
    const Case cases[] = {
        {"not logged in", Failure::not_logged_in, imagespace::RefreshProblem::not_logged_in},
        {"certificate refused", Failure::certificate_refused,
         imagespace::RefreshProblem::certificate_refused},
        {"no answer", Failure::no_answer, imagespace::RefreshProblem::no_answer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        login_.reset();
        server_.reset();
        switch (c.failure) {
            case Failure::not_logged_in:
                start();
                break;
            case Failure::certificate_refused:
                start({.trusted = false});
                break;
            case Failure::no_answer: {
                test::ScriptedAnswer dropped;
                dropped.drop_connection = true;
                test::RecordingServer& manager = start_recording_server();
                manager.script("/redaction/manager.htm", {dropped});
                start({.manager_host = manager.host()});
                break;
            }
        }
        session_.replace_folder_ids({"earlier"});
        bool loaded_ok = false;
        LoginWindow* window = open_at_login_page(&loaded_ok);
        const std::map<QString, QRect> places = defined_controls(window);
        refresh(window);

        auto* folders = control<QComboBox>(window, "组合框1");
        EXPECT_EQ(folders->count(), 0);
        EXPECT_EQ(folders->currentIndex(), -1);
        EXPECT_TRUE(session_.folder_ids().empty());
        EXPECT_TRUE(control<QPushButton>(window, "按钮1")->isEnabled());
        const QLabel* said = window->refresh_problem_label();
        EXPECT_TRUE(said->isVisible());
        // The request's own words, where they belong, stand in the brackets.
        const QString without_detail = QString::fromStdString(reason(c.problem));
        if (without_detail.endsWith(QStringLiteral("（）"))) {
            EXPECT_TRUE(said->text().startsWith(without_detail.chopped(1)))
                << said->text().toStdString();
            EXPECT_TRUE(said->text().endsWith(QStringLiteral("）")));
            EXPECT_GT(said->text().size(), without_detail.size());
        } else {
            EXPECT_EQ(said->text(), without_detail);
        }
        // Whole, inside the window, over no control, and no control moved for it.
        EXPECT_LE(said->heightForWidth(said->width()), said->height());
        EXPECT_TRUE(window->rect().contains(said->geometry()));
        for (const auto& [name, place] : places) {
            EXPECT_FALSE(place.intersects(said->geometry())) << name.toStdString();
        }
        EXPECT_EQ(defined_controls(window), places);
        control<QPushButton>(window, "按钮3")->click();
    }
}

TEST_F(ImageSpaceLoginTest, ARefreshThatListsFoldersTakesTheReasonAway) {
    start();
    bool loaded_ok = false;
    LoginWindow* window = open_at_login_page(&loaded_ok);
    ASSERT_TRUE(loaded_ok);
    refresh(window);
    ASSERT_TRUE(window->refresh_problem_label()->isVisible());
    log_in_on_page(window);
    refresh(window);
    EXPECT_EQ(control<QComboBox>(window, "组合框1")->count(), 2);
    EXPECT_FALSE(window->refresh_problem_label()->isVisible());
    EXPECT_EQ(window->size(), client_size_of_outer(492, 431));
}

// Lets the answers the server holds go once a bound passes, so that a window thread that waited
// for one would go on; reached() says whether it had to.
class HoldBound {
  public:
    explicit HoldBound(test::RecordingServer& server)
        : thread_([this, &server](std::stop_token stop) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              wake.wait_for(lock, stop, std::chrono::seconds(30), [] { return false; });
              if (!stop.stop_requested()) {
                  reached_ = true;
                  server.release_held();
              }
          }) {}

    bool reached() const { return reached_; }

  private:
    std::atomic<bool> reached_{false};
    std::jthread thread_;
};

TEST_F(ImageSpaceLoginTest, ARefreshNeverWaitsForTheHeldRefreshOfAnEarlierShowing) {
    test::ScriptedAnswer held;
    held.held = true;
    test::ScriptedAnswer listed;
    listed.headers = {{"Content-Type", "text/html; charset=utf-8"}};
    listed.body = R"(<script>var dirs=[{"name":"宝贝图片","id":"101","type":"0"}];</script>)";
    test::RecordingServer& manager = start_recording_server();
    manager.script("/redaction/manager.htm", {held, listed, held});
    // Nothing but its stop flag ends a request whose answer the marketplace holds.
    start({.manager_host = manager.host(), .abandon_slow_answers = false});

    bool loaded_ok = false;
    LoginWindow* first = open_at_login_page(&loaded_ok);
    control<QPushButton>(first, "按钮1")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.requests().size() == 1; }, kPageLimitMs));
    control<QPushButton>(first, "按钮3")->click();

    LoginWindow* second = open_at_login_page(&loaded_ok);
    const HoldBound bound(manager);
    refresh(second);
    auto* folders = control<QComboBox>(second, "组合框1");
    ASSERT_EQ(folders->count(), 1);
    EXPECT_EQ(folders->currentText(), QStringLiteral("宝贝图片"));
    EXPECT_EQ(session_.folder_ids(), std::vector<std::string>{"101"});
    EXPECT_FALSE(second->refresh_problem_label()->isVisible());
    EXPECT_FALSE(bound.reached()) << "the window waited for the held refresh";

    // The login's end stops a refresh still under way instead of waiting for its answer.
    control<QPushButton>(second, "按钮1")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.requests().size() == 3; }, kPageLimitMs));
    login_.reset();
    EXPECT_FALSE(bound.reached()) << "the login waited for the held refresh";
}

}  // namespace
}  // namespace picmove::ui
