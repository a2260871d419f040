// Starts that meet on the hand-over socket at the same moment, and the lock that lets them ask and
// listen one at a time.

#include "app/package_hand_over.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <memory>
#include <string>
#include <vector>

#include "app/start_lock.h"
#include "support/wait_until.h"

namespace picmove::app {
namespace {

// The desktop starts one picmove per file the seller opens, all at once: one becomes the window,
// the others hand their packages to it, however their steps interleave.
TEST(PackageHandOverRace, StartsAtOnceLeaveOneWindow) {
    QTemporaryDir dir;
    constexpr int kRounds = 20;
    constexpr int kStarts = 8;
    for (int round = 0; round < kRounds; ++round) {
        const QString socket = dir.filePath(QStringLiteral("hand-over-%1").arg(round));
        std::latch ready(kStarts);
        std::latch asked(kStarts);
        std::atomic<int> windows{0};
        std::atomic<int> handed{0};
        std::vector<std::unique_ptr<QThread>> starts;
        for (int start = 0; start < kStarts; ++start) {
            starts.emplace_back(QThread::create([&, start] {
                PackageHandOver hand_over(socket);
                const QString package = dir.filePath(QStringLiteral("%1.csv").arg(start));
                ready.arrive_and_wait();
                if (hand_over.hand_over_or_listen(package)) {
                    ++handed;
                } else {
                    ++windows;
                }
                // The window stays until every start has asked.
                asked.arrive_and_wait();
            }));
            starts.back()->start();
        }
        for (const auto& start : starts) {
            ASSERT_TRUE(start->wait(QDeadlineTimer(60000)));
        }
        EXPECT_EQ(windows, 1) << "round " << round;
        EXPECT_EQ(handed, kStarts - 1) << "round " << round;
    }
}

std::filesystem::perms permissions(const std::filesystem::path& file) {
    return std::filesystem::symlink_status(file).permissions() & std::filesystem::perms::mask;
}

constexpr std::filesystem::perms kUserOnly =
    std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

// The lock is made for the user alone; one left open to others is closed to them.
TEST(StartLock, IsAFileOfTheUserAlone) {
    QTemporaryDir dir;
    const std::filesystem::path made = dir.filePath(QStringLiteral("made.lock")).toStdString();
    EXPECT_TRUE(StartLock::take(made, std::chrono::milliseconds(0)));
    EXPECT_EQ(permissions(made), kUserOnly);

    const std::filesystem::path open = dir.filePath(QStringLiteral("open.lock")).toStdString();
    std::ofstream(open) << "";
    std::filesystem::permissions(open, std::filesystem::perms::all);
    EXPECT_TRUE(StartLock::take(open, std::chrono::milliseconds(0)));
    EXPECT_EQ(permissions(open), kUserOnly);
}

// A link or a folder where the lock belongs is not the lock: nothing is followed, made or
// changed there, and the start goes on without a turn.
TEST(StartLock, TakesNothingThatIsNoPlainFile) {
    QTemporaryDir dir;
    const std::filesystem::path target = dir.filePath(QStringLiteral("seller.csv")).toStdString();
    std::ofstream(target) << "title\r\n";
    std::filesystem::permissions(target, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_read);
    const std::filesystem::path link = dir.filePath(QStringLiteral("link.lock")).toStdString();
    std::filesystem::create_symlink(target, link);
    const std::filesystem::path dangling =
        dir.filePath(QStringLiteral("dangling.lock")).toStdString();
    std::filesystem::create_symlink(dir.filePath(QStringLiteral("planted")).toStdString(),
                                    dangling);
    const std::filesystem::path folder = dir.filePath(QStringLiteral("folder.lock")).toStdString();
    std::filesystem::create_directory(folder);

    for (const std::filesystem::path& planted : {link, dangling, folder}) {
        EXPECT_FALSE(StartLock::take(planted, std::chrono::milliseconds(0))) << planted;
    }
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "title\r\n");
    EXPECT_EQ(permissions(target), std::filesystem::perms::owner_read |
                                       std::filesystem::perms::owner_write |
                                       std::filesystem::perms::group_read);
    EXPECT_FALSE(std::filesystem::exists(dir.filePath(QStringLiteral("planted")).toStdString()));
}

// One start has its turn at a time; a start that was killed in its turn leaves it to the next.
TEST(StartLock, OneHolderAtATimeAndNoneOnceItIsKilled) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath(QStringLiteral("start.lock")).toStdString();
    {
        const std::optional<StartLock> first = StartLock::take(file, std::chrono::milliseconds(0));
        ASSERT_TRUE(first);
        EXPECT_FALSE(StartLock::take(file, std::chrono::milliseconds(50)));
    }
    EXPECT_TRUE(StartLock::take(file, std::chrono::milliseconds(0)));

    // Another process in its turn, the lock held by it alone (not by the command it waits for).
    QProcess holder;
    holder.start(
        QStringLiteral("flock"),
        {QStringLiteral("-o"), QString::fromStdString(file.string()), QStringLiteral("cat")});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(
        test::wait_until([&] { return !StartLock::take(file, std::chrono::milliseconds(0)); }));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    // Its command shares the lock for the moment between its start and closing it.
    EXPECT_TRUE(test::wait_until(
        [&] { return StartLock::take(file, std::chrono::milliseconds(0)).has_value(); }));
    // The command it waited for ends with its input.
    holder.closeWriteChannel();
}

}  // namespace
}  // namespace picmove::app
