// The log box: timestamped lines from the window's thread and from workers, each worker's lines
// in the order it wrote them.

#include "ui/log_box.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest/QTest>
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
    QTRY_COMPARE_WITH_TIMEOUT(box.toPlainText().count(u'\n'), 1 + kWorkers * kLines, 10000);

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

// A worker that logs a line every millisecond does not make the window write every line on its
// own: the box writes what has gathered at most every tenth of a second.
TEST(LogBox, LinesFromWorkersAreWrittenTogether) {
    LogBox box;
    QSignalSpy writes(&box, &QPlainTextEdit::textChanged);
    constexpr int kLines = 300;
    QElapsedTimer elapsed;
    elapsed.start();
    std::jthread worker([sink = box.sink()] {
        for (int i = 0; i < kLines; ++i) {
            sink("  line\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QTRY_COMPARE_WITH_TIMEOUT(box.toPlainText().count(u'\n'), kLines, 10000);
    EXPECT_LE(writes.count(), elapsed.elapsed() / 100 + 2);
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
