// "刷新" in the login window never holds the window up, not even while the marketplace holds the
// refresh of an earlier showing.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/recording_server.h"
#include "tests/ui/image_space_login_fixture.h"
#include "ui/image_space_login.h"
#include "ui/login_window.h"

namespace picmove::ui {
namespace {

using testing::control;
using testing::ImageSpaceLoginTest;
using testing::kPageLimitMs;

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
    EXPECT_FALSE(bound.reached()) << "the window waited for the held refresh";

    // The login's end stops a refresh still under way instead of waiting for its answer.
    control<QPushButton>(second, "按钮1")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.requests().size() == 3; }, kPageLimitMs));
    login_.reset();
    EXPECT_FALSE(bound.reached()) << "the login waited for the held refresh";
}

}  // namespace
}  // namespace picmove::ui
