// The lock of a file: one holder at a time, or shared holders side by side, in this process or
// another, let go when its holder goes, killed or not; and only ever on a plain file of its own.

#include "base/files/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "base/text/path_text.h"
#include "support/system/child_part.h"
#include "support/system/file_kinds.h"
#include "support/test_folder.h"
#include "support/wait_until.h"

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

    if (const auto bits = test::permission_bits(file)) {
        EXPECT_EQ(*bits, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(fs::file_size(file), 0u);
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

// Takes the lock of the file named first, says in the file named second whether it holds it,
// and keeps it until it is killed (a minute at most).
PICMOVE_CHILD_PART(hold_lock) {
    Result<std::optional<FileLock>> lock = FileLock::try_take(utf8_path(arguments.at(0)));
    std::ofstream(utf8_path(arguments.at(1))) << (lock.ok() && lock->has_value() ? 'y' : 'n');
    std::this_thread::sleep_for(std::chrono::minutes(1));
    return 0;
}

// The system lets go of the lock of a process killed while it holds it.
TEST(FileLock, AKilledHolderLeavesTheLockFree) {
    const test::TestFolder folder;
    const fs::path file = folder / "uploads.lock";
    std::optional<test::SpawnedProgram> holder = test::start_child_part(
        "hold_lock", {utf8_of(file), utf8_of(folder / "held")}, folder / "out", folder / "err");
    ASSERT_TRUE(holder.has_value());
    std::string held;
    ASSERT_TRUE(test::wait_until([&] {
        std::ifstream answer(folder / "held");
        held.assign(std::istreambuf_iterator<char>(answer), {});
        return !held.empty();
    }));
    EXPECT_EQ(held, "y");
    EXPECT_FALSE(take(file).has_value());
    ASSERT_TRUE(holder->end(test::Ending::kill));
    ASSERT_EQ(holder->wait(), test::kEndedByKill);
    EXPECT_TRUE(take(file).has_value());
}

TEST(FileLock, TakesOnlyAPlainFile) {
    const test::TestFolder folder;
    std::ofstream(folder / "read-only.lock");
    fs::permissions(folder / "read-only.lock", fs::perms::owner_read);
    std::ofstream(folder / "target.lock") << "kept";
    if (test::symlinks_available()) {
        test::make_symlink("target.lock", folder / "link.lock");
        test::make_symlink("missing.lock", folder / "dangling.lock");
    }
    fs::create_directory(folder / "folder.lock");
    if (test::unix_files_available()) {
        test::make_fifo(folder / "pipe.lock");
    }

    struct Case {
        const char* name;
        bool taken;
        const char* reason;  // a part of the failure's reason
        test::CaseNeeds needs = {};
    };
    const Case cases[] = {
        {"read-only.lock", true, ""},
        {"link.lock", false, "符号链接", {.link = true}},
        {"dangling.lock", false, "符号链接", {.link = true}},
        {"folder.lock", false, "无法打开锁文件"},
        {"pipe.lock", false, "不是普通文件", {.fifo = true}},
        {"no-folder/uploads.lock", false, "无法打开锁文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (test::case_cannot_hold(c.name, c.needs)) {
            continue;
        }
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
