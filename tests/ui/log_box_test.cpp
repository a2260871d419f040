// The log box: timestamped lines from the window's thread and from workers, each worker's lines
// in the order it wrote them.

#include "ui/widgets/log_box.h"

#include <QSignalSpy>
#include <QtTest/QTest>
#include <atomic>
#include <chrono>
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

// A sink copied out of a box is called while the box goes away and after: from a worker that
// goes on logging and from the window's thread. Nothing it is given shows anywhere, not even in a
// box made later, and what was waiting to be written goes with the box.
TEST(LogBox, ASinkThatOutlivesTheBoxWritesNowhere) {
    base::LogSink sink;
    std::atomic<int> logged = 0;
    std::jthread worker;
    {
        LogBox box;
        sink = box.sink();
        worker = std::jthread([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                sink("  worker\r\n");
                ++logged;
                // Paced, so that the box does not fill with more than the test needs.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return box.toPlainText().contains(QStringLiteral("worker")); }, 30000));
    }
    const int when_gone = logged;
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged > when_gone + 20; }, 30000));
    worker.request_stop();
    worker.join();
    sink("  late\r\n");

    LogBox later;
    std::jthread([later_sink = later.sink()] { later_sink("  later\r\n"); }).join();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return later.toPlainText().contains(QStringLiteral("later")); }, 30000));
    EXPECT_EQ(later.toPlainText().count(u'\n'), 1) << later.toPlainText().toStdString();
}

}  // namespace
}  // namespace picmove::ui
