// Opening pages, files and folders with the desktop's programs: the window goes on while the
// desktop's opener runs, and the seller reads what no program opened.

#include "ui/bridge/desktop_opener.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <string>
#include <vector>

#include "tests/ui/fake_desktop.h"
#include "tests/ui/ui_test_support.h"

namespace picmove::ui {
namespace {

using testing::FakeDesktop;
using testing::Message;

// The opener gets its target as one argument, the way no shell would leave it, and the window's
// events go on until it answers.
TEST(DesktopOpenerTest, TheOpenerRunsBesideTheWindowWithTheTargetAsOneArgument) {
    QTemporaryDir dir;
    // A shell that took this name apart would split it at the space and the semicolon, and inside
    // double quotes it would run touch made.
    const QString folder = dir.filePath(QStringLiteral("店铺 '$(touch made)' \"x\";y"));
    ASSERT_TRUE(QDir().mkpath(folder));
    FakeDesktop desktop;
    // Writes the script again, now held. Its 400 sleeps of 0.05 s outlast the 10 s wait below, so
    // the opener does not end by itself while the test checks that no answer came.
    desktop.exit_with(0, true);
    testing::RecordingMessages messages;
    DesktopOpener opener(messages);
    QSignalSpy answered(&opener, &DesktopOpener::answered);

    opener.open(QUrl::fromLocalFile(folder));
    EXPECT_EQ(answered.count(), 0);
    bool window_went_on = false;
    // A zero timer fires only from the event loop, so the flag shows that events are handled while
    // the opener is held.
    QTimer::singleShot(0, [&] { window_went_on = true; });
    // The script notes its call before it waits for release, so a noted call means that it has
    // started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_went_on && !desktop.calls().empty(); }, 10000));
    EXPECT_EQ(answered.count(), 0);

    desktop.release();
    ASSERT_TRUE(answered.wait(10000));
    EXPECT_EQ(answered.front(), (QVariantList{QUrl::fromLocalFile(folder), true}));
    // calls() drops the leading count, so a name split at its space would show here as more than
    // one field.
    EXPECT_EQ(desktop.calls(), std::vector<QStringList>{{folder}});
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("made"))));
}

TEST(DesktopOpenerTest, WhatNoProgramOpensIsSaid) {
    QTemporaryDir dir;
    // Not made on disk: the same path must give different messages for exit codes 3 and 2, so the
    // code decides and not a look at the folder.
    const QString folder = dir.filePath(QStringLiteral("报告"));
    const QUrl page(QStringLiteral("http://127.0.0.1:8080/move/说明.html"));
    struct Case {
        const char* name;
        QUrl target;
        int exit_code;
        FakeDesktop::Opener opener;
        std::string message;  // none when empty
    };
    const std::string shown_folder = QDir::toNativeSeparators(folder).toStdString();
    const Case cases[] = {
        {"opened", page, 0, FakeDesktop::Opener::present, ""},
        {"no program for the kind", page, 3, FakeDesktop::Opener::present,
         "无法打开 http://127.0.0.1:8080/move/说明.html：没有可以打开它的程序"},
        {"no program for a folder", QUrl::fromLocalFile(folder), 3, FakeDesktop::Opener::present,
         "无法打开 " + shown_folder + "：没有可以打开它的程序"},
        {"no such folder", QUrl::fromLocalFile(folder), 2, FakeDesktop::Opener::present,
         "无法打开 " + shown_folder + "：找不到这个文件或文件夹"},
        {"the program failed", page, 4, FakeDesktop::Opener::present,
         "无法打开 http://127.0.0.1:8080/move/说明.html：打开它的程序出错（退出码 4）"},
        {"no opener at all", page, 0, FakeDesktop::Opener::missing,
         "无法打开 http://127.0.0.1:8080/move/说明.html：没有可以打开它的程序"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktop desktop(c.exit_code, c.opener);
        testing::RecordingMessages messages;
        DesktopOpener opener(messages);
        QSignalSpy answered(&opener, &DesktopOpener::answered);
        opener.open(c.target);
        // wait() counts only signals that come after it starts, so the answer must arrive after
        // open() has returned, even where there is no opener to run.
        ASSERT_TRUE(answered.wait(10000));
        EXPECT_EQ(answered.front().at(1).toBool(), c.message.empty());
        if (c.message.empty()) {
            EXPECT_TRUE(messages.shown.empty());
        } else {
            EXPECT_EQ(messages.shown, (std::vector<Message>{{"提示", c.message}}));
        }
        if (c.opener == FakeDesktop::Opener::present) {
            // The message shows the page's address readable, but the opener gets it encoded,
            // 说明.html as %E8%AF%B4%E6%98%8E.html; a folder goes as a plain path, not a file URL.
            EXPECT_EQ(desktop.calls(),
                      std::vector<QStringList>{{c.target.isLocalFile()
                                                    ? c.target.toLocalFile()
                                                    : c.target.toString(QUrl::FullyEncoded)}});
        }
    }
}

}  // namespace
}  // namespace picmove::ui
