#pragma once

// A main window with a package of pictures served from 127.0.0.1, for tests that drive runs
// from the window: the package is listed as the seller does with the two buttons, and the run's
// end, the completion window and the list are read as the seller sees them.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/moving_options.h"
#include "net/network.h"
#include "support/recording_server.h"
#include "support/test_pictures.h"
#include "tests/ui/ui_test_support.h"
#include "ui/skin/skin.h"
#include "ui/widgets/address_list_view.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/main_window.h"
#include "ui/windows/run_controls.h"

namespace picmove::ui::testing {

using namespace std::chrono_literals;
using namespace std::string_literals;

inline const std::vector<std::string> kRules = {R"((["']https?://[^"'\s<>]+))", "(never-matches)"};
inline const std::string kJpeg = test::jpeg_picture(std::string(200, 'j'));

// Lets the window's events run until the condition holds, for at most the limit.
inline bool wait_for(const std::function<bool()>& condition, int limit_ms = 30000) {
    return QTest::qWaitFor(condition, limit_ms);
}

inline test::ScriptedAnswer picture(std::chrono::milliseconds delay = 0ms) {
    test::ScriptedAnswer answer;
    answer.body = kJpeg;
    answer.delay = delay;
    return answer;
}

inline test::ScriptedAnswer held_picture() {
    test::ScriptedAnswer answer = picture();
    answer.held = true;
    return answer;
}

class RunWindowTest : public ::testing::Test {
  protected:
    RunWindowTest() {
        server->script("/a.jpg", {picture()});
        server->script("/b.jpg", {picture()});
        server->script("/slow.jpg", {picture(600ms)});
        test::ScriptedAnswer not_found;
        not_found.status = 404;
        not_found.body = "404 Not Found";
        server->script("/missing.jpg", {not_found});
        // Anything else hangs until a stop cancels it.
        server->set_default(picture(60s));
        window.collect_page()->set_rule_patterns(kRules);
        config::MovingOptions moving;
        moving.failure_policy = config::FailurePolicy::keep_address;
        options.set(moving);
    }

    ~RunWindowTest() override {
        if (QWidget* completion = testing::top_level("completionWindow")) {
            delete completion;
        }
    }

    QString package_path() const { return dir.filePath(QStringLiteral("shop.csv")); }
    // Not there until a test writes it; the window reads it when its configuration page loads.
    std::filesystem::path options_file() const {
        return std::filesystem::path(
            dir.filePath(QStringLiteral("options/options.ini")).toStdU16String());
    }

    // A package with one img element per path.
    std::string package_with(const std::vector<std::string>& paths) const {
        std::string text = "title,description\r\n\"x\",\"";
        for (const auto& path : paths) {
            text += "<img src='" + server->url(path) + "'>";
        }
        return text + "\"\r\n";
    }

    static void write_file(const QString& path, const std::string& bytes) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    // Chooses the file and lists it, as the seller does with the two buttons.
    int choose_and_list(const QString& path) {
        chooser.path = path;
        button("添加到列表2")->click();
        QSignalSpy listed(window.collect_page(), &CollectPage::listingFinished);
        button("添加到列表")->click();
        EXPECT_TRUE(listed.wait(10000));
        return list().row_count();
    }

    int list_package(const std::vector<std::string>& paths) {
        write_file(package_path(), package_with(paths));
        return choose_and_list(package_path());
    }

    static std::optional<std::string> file_bytes(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return file.readAll().toStdString();
    }
    std::string package_on_disk() const { return file_bytes(package_path()).value_or(""); }

    QPushButton* button(const char* name) { return control<QPushButton>(&window, name); }
    AddressListView& list() { return *window.collect_page()->address_list(); }
    std::vector<int> selected() { return list().selected_positions(); }
    std::vector<std::string> rows() {
        std::vector<std::string> texts;
        for (int i = 0; i < list().row_count(); ++i) {
            texts.push_back(list().row_text(i));
        }
        return texts;
    }
    std::string row(const std::string& path) const { return "'" + server->url(path); }
    QString log_text() { return control<QPlainTextEdit>(&window, "编辑框2")->toPlainText(); }
    int log_count(const char* piece) { return log_text().count(QString::fromUtf8(piece)); }

    // The end of the run reaches the window through its event loop.
    bool wait_for_end() {
        RunControls& controls = window.collect_page()->run_controls();
        QSignalSpy ended(&controls, &RunControls::runEnded);
        return !controls.running() || ended.wait(20000);
    }

    // The figures of the completion window that is open, in label order 4, 2, 3, 5.
    std::vector<std::string> completion_figures() {
        QWidget* completion = testing::top_level("completionWindow");
        if (completion == nullptr) {
            return {};
        }
        std::vector<std::string> figures;
        for (const char* name : {"透明标签4", "透明标签2", "透明标签3", "透明标签5"}) {
            figures.push_back(control<QLabel>(completion, name)->text().toStdString());
        }
        return figures;
    }

    void expect_controls(bool running) {
        for (const char* name : {"开始", "添加到列表", "添加到列表2"}) {
            EXPECT_EQ(button(name)->isEnabled(), !running) << name;
        }
        EXPECT_EQ(list().isEnabled(), !running);
        EXPECT_EQ(button("暂停按钮")->isEnabled(), running);
        EXPECT_EQ(button("停止按钮")->isEnabled(), running);
        EXPECT_TRUE(button("按钮6")->isEnabled());
    }

    QTemporaryDir dir;
    std::unique_ptr<test::RecordingServer> server = test::RecordingServer::start_http();
    net::Network network{net::NetworkSettings{}};
    config::LiveOptions options;
    testing::RecordingMessages messages;
    testing::ChosenPackage chooser;
    Skin skin;
    MainWindow window{{options, messages, chooser, skin, network, options_file()}};
};

}  // namespace picmove::ui::testing
