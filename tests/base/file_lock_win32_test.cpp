// The lock of a file on Windows (LockFileEx): one holder at a time, or shared holders side by
// side, let go when its holder goes, killed or not; and only ever on a plain file of its own.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/files/file_lock.h"
#include "support/test_folder.h"
#include "support/wait_until.h"

namespace picmove::base {
namespace {

namespace fs = std::filesystem;

// The test run again in another process holds the lock of this file until it is killed.
constexpr const char* kHeldLock = "PICMOVE_TEST_HELD_LOCK";

std::optional<FileLock> take(const fs::path& file,
                             FileLock::Kind kind = FileLock::Kind::exclusive) {
    Result<std::optional<FileLock>> taken = FileLock::try_take(file, kind);
    EXPECT_TRUE(taken.ok()) << (taken.ok() ? "" : taken.reason());
    return taken.ok() ? std::move(*taken) : std::nullopt;
}

TEST(FileLockWin32, OneExclusiveHolderOrSharedOnesSideBySide) {
    const test::TestFolder folder;
    const fs::path file = folder / L"上传.lock";
    std::optional<FileLock> first = take(file);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(take(file).has_value()) << "a second holder in the same process";
    EXPECT_FALSE(take(file, FileLock::Kind::shared).has_value());
    std::optional<FileLock> moved(std::move(first));
    first.reset();
    EXPECT_FALSE(take(file).has_value());
    moved.reset();
    std::optional<FileLock> shared = take(file, FileLock::Kind::shared);
    std::optional<FileLock> beside = take(file, FileLock::Kind::shared);
    ASSERT_TRUE(shared.has_value());
    ASSERT_TRUE(beside.has_value());
    EXPECT_FALSE(take(file).has_value());
    shared.reset();
    EXPECT_FALSE(take(file).has_value()) << "one shared holder is left";
    beside.reset();
    EXPECT_TRUE(take(file).has_value());
    EXPECT_EQ(fs::file_size(file), 0u);
}

// Run by the test below in a process of its own, which it kills.
TEST(FileLockWin32, HoldsTheLockUntilKilled) {
    const char* file = std::getenv(kHeldLock);
    if (file == nullptr) {
        GTEST_SKIP() << "run in another process by AKilledHolderLeavesTheLockFree";
    }
    Result<std::optional<FileLock>> lock = FileLock::try_take(file);
    ASSERT_TRUE(lock.ok() && lock->has_value());
    std::ofstream(std::string(file) + ".taken");
    ::Sleep(60000);
}

TEST(FileLockWin32, AKilledHolderLeavesTheLockFree) {
    const test::TestFolder folder;
    const fs::path file = folder / "uploads.lock";
    ASSERT_NE(::SetEnvironmentVariableW(L"PICMOVE_TEST_HELD_LOCK", file.c_str()), 0);
    wchar_t program[MAX_PATH];
    ASSERT_NE(::GetModuleFileNameW(nullptr, program, MAX_PATH), 0u);
    std::wstring command =
        L"\"" + std::wstring(program) + L"\" --gtest_filter=FileLockWin32.HoldsTheLockUntilKilled";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const BOOL started = ::CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0,
                                          nullptr, nullptr, &startup, &child);
    ::SetEnvironmentVariableW(L"PICMOVE_TEST_HELD_LOCK", nullptr);
    ASSERT_NE(started, 0);
    fs::path taken = file;
    taken += ".taken";
    EXPECT_TRUE(test::wait_until([&] { return fs::exists(taken); }));
    EXPECT_FALSE(take(file).has_value());
    ::TerminateProcess(child.hProcess, 1);
    EXPECT_EQ(::WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    EXPECT_TRUE(test::wait_until([&] { return take(file).has_value(); }));
}

TEST(FileLockWin32, TakesOnlyAPlainFile) {
    const test::TestFolder folder;
    std::ofstream(folder / "read-only.lock");
    ASSERT_NE(::SetFileAttributesW((folder / "read-only.lock").c_str(), FILE_ATTRIBUTE_READONLY),
              0);
    fs::create_directory(folder / "folder.lock");
    std::ofstream(folder / "target.lock") << "kept";
    // Windows makes a link only for an administrator, or in its developer mode; Wine says it
    // made one and makes none.
    ::CreateSymbolicLinkW((folder / "link.lock").c_str(), L"target.lock",
                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const bool links =
        ::GetFileAttributesW((folder / "link.lock").c_str()) != INVALID_FILE_ATTRIBUTES;
    struct Case {
        const char* name;
        bool taken;
        const char* reason;  // a part of the failure's reason
    };
    const Case cases[] = {
        {"read-only.lock", true, ""},
        {"folder.lock", false, "无法打开锁文件"},
        {"no-folder/uploads.lock", false, "无法打开锁文件"},
        {"link.lock", false, "符号链接"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "link.lock" && !links) {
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
    ::SetFileAttributesW((folder / "read-only.lock").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace picmove::base
