// The log box: timestamped lines from the window's thread and from workers, each worker's lines
// in the order it wrote them.

#include "ui/log_box.h"

#include <QSignalSpy>
#include <QtTest/QTest>
#include <thread>

#include "tests/ui/ui_test_support.h"

namespace picmove::ui {
namespace {

TEST(LogBox, LinesFromWorkersArriveWholeAndInOrder) {
    LogBox box;
    box.append_line("  窗口\r\n");
    EXPECT_TRUE(box.toPlainText().endsWith(QStringLiteral("  窗口\n")));

    constexpr int kWorkers = 5;
    constexpr int kLines = 200;
    {
        std::vector<std::jthread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([sink = box.sink(), w] {
                for (int i = 0; i < kLines; ++i) {
                    sink("  w" + std::to_string(w) + " " + std::to_string(i) + "\r\n");
                }
            });
        }
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return box.toPlainText().count(u'\n') == 1 + kWorkers * kLines; }, 30000));

    std::vector<int> next(kWorkers, 0);
    const QStringList lines = box.toPlainText().split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines.mid(1)) {
        const qsizetype at = line.indexOf(QStringLiteral("  w"));
        ASSERT_GT(at, 0) << line.toStdString();
        const QStringList parts = line.mid(at + 3).split(u' ');
        const int worker = parts[0].toInt();
        EXPECT_EQ(parts[1].toInt(), next[worker]++) << line.toStdString();
    }
}

// Lines that a worker logs while the window is busy do not make the window write every line on
// its own: what has gathered is written in one go, and never from the worker's thread.
TEST(LogBox, LinesFromWorkersAreWrittenTogether) {
    LogBox box;
    QSignalSpy writes(&box, &QPlainTextEdit::textChanged);
    constexpr int kLines = 300;
    // The window's thread is busy waiting for the worker meanwhile.
    std::jthread([sink = box.sink()] {
        for (int i = 0; i < kLines; ++i) {
            sink("  line\r\n");
        }
    }).join();
    EXPECT_EQ(writes.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.toPlainText().count(u'\n') == kLines; }, 30000));
    EXPECT_EQ(writes.count(), 1);
}

TEST(LogBox, ASinkThatOutlivesTheBoxWritesNowhere) {
    text::LogSink sink;
    {
        LogBox box;
        sink = box.sink();
    }
    std::jthread([&sink] { sink("  late\r\n"); }).join();
    sink("  late\r\n");
}

}  // namespace
}  // namespace picmove::ui
