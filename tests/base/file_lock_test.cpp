// The lock of a file: one holder at a time, or shared holders side by side, in this process or
// another, let go when its holder goes, killed or not; and only ever on a plain file of its own.

#include "base/files/file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/test_folder.h"

namespace picmove::base {
namespace {

namespace fs = std::filesystem;

// Taken: the lock; nothing: another holds it. A failure fails the test.
std::optional<FileLock> take(const fs::path& file,
                             FileLock::Kind kind = FileLock::Kind::exclusive) {
    Result<std::optional<FileLock>> taken = FileLock::try_take(file, kind);
    EXPECT_TRUE(taken.ok()) << (taken.ok() ? "" : taken.reason());
    return taken.ok() ? std::move(*taken) : std::nullopt;
}

TEST(FileLock, OneHolderAtATimeUntilItGoes) {
    const test::TestFolder folder;
    const fs::path file = folder / "uploads.lock";
    std::optional<FileLock> first = take(file);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(take(file).has_value()) << "a second holder in the same process";
    // Moved, the lock stays held.
    std::optional<FileLock> moved(std::move(first));
    first.reset();
    EXPECT_FALSE(take(file).has_value());
    moved.reset();
    EXPECT_TRUE(take(file).has_value());

    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_size, 0);
}

// Shared holders stand side by side; an exclusive one waits until the last of them has gone,
// and keeps every other holder out meanwhile.
TEST(FileLock, SharedHoldersTogetherAnExclusiveOneAlone) {
    const test::TestFolder folder;
    const fs::path file = folder / "ledger-open.lock";
    constexpr FileLock::Kind kShared = FileLock::Kind::shared;
    std::optional<FileLock> first = take(file, kShared);
    std::optional<FileLock> second = take(file, kShared);
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_FALSE(take(file).has_value());
    first.reset();
    EXPECT_FALSE(take(file).has_value()) << "one shared holder is left";
    second.reset();
    std::optional<FileLock> alone = take(file);
    ASSERT_TRUE(alone.has_value());
    EXPECT_FALSE(take(file, kShared).has_value());
    alone.reset();
    EXPECT_TRUE(take(file, kShared).has_value());
}

// The system lets go of the lock of a process killed while it holds it.
TEST(FileLock, AKilledHolderLeavesTheLockFree) {
    const test::TestFolder folder;
    const fs::path file = folder / "uploads.lock";
    int taken[2];
    ASSERT_EQ(::pipe(taken), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Result<std::optional<FileLock>> lock = FileLock::try_take(file);
        const char held = lock.ok() && lock->has_value() ? 'y' : 'n';
        static_cast<void>(::write(taken[1], &held, 1));
        ::pause();
        ::_exit(0);
    }
    ::close(taken[1]);
    char held = 0;
    ASSERT_EQ(::read(taken[0], &held, 1), 1);
    ::close(taken[0]);
    EXPECT_EQ(held, 'y');
    EXPECT_FALSE(take(file).has_value());
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(take(file).has_value());
}

TEST(FileLock, TakesOnlyAPlainFile) {
    const test::TestFolder folder;
    std::ofstream(folder / "read-only.lock");
    fs::permissions(folder / "read-only.lock", fs::perms::owner_read);
    std::ofstream(folder / "target.lock") << "kept";
    fs::create_symlink("target.lock", folder / "link.lock");
    fs::create_symlink("missing.lock", folder / "dangling.lock");
    fs::create_directory(folder / "folder.lock");
    ASSERT_EQ(::mkfifo((folder / "pipe.lock").c_str(), 0600), 0);

    struct Case {
        const char* name;
        bool taken;
        const char* reason;  // a part of the failure's reason
    };
    const Case cases[] = {
        {"read-only.lock", true, ""},         {"link.lock", false, "符号链接"},
        {"dangling.lock", false, "符号链接"}, {"folder.lock", false, "无法打开锁文件"},
        {"pipe.lock", false, "不是普通文件"}, {"no-folder/uploads.lock", false, "无法打开锁文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<std::optional<FileLock>> taken = FileLock::try_take(folder / c.name);
        ASSERT_EQ(taken.ok(), c.taken) << (taken.ok() ? "" : taken.reason());
        if (taken) {
            EXPECT_TRUE(taken->has_value());
        } else {
            EXPECT_NE(taken.reason().find(c.reason), std::string::npos) << taken.reason();
        }
    }
    std::ifstream target(folder / "target.lock");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "kept");
    EXPECT_FALSE(fs::exists(folder / "missing.lock"));
}

}  // namespace
}  // namespace picmove::base
