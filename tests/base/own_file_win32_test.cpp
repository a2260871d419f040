// The user's own files on Windows, whose folders (%LOCALAPPDATA%) are the user's alone: what lies
// at their place, how one is made, which folders take them, and what tells one version of a file
// from another.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "base/files/durable_file.h"
#include "base/files/file_identity.h"
#include "base/files/own_file.h"
#include "base/files/user_folders.h"
#include "support/test_folder.h"

namespace picmove::base {
namespace {

namespace fs = std::filesystem;

// Takes the write right away through the Windows attribute. An ASSERT leaves only the function it
// stands in, so a failure here is recorded while the calling test goes on.
void make_read_only(const fs::path& file) {
    ASSERT_NE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY), 0);
}

TEST(OwnFileWin32, TellsWhatLiesInThePlaceOfTheFile) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file)> make;
        OwnFileState state;  // with links followed and refused alike
        // True for the read-only file as well: being unwritable does not stop keep_to_owner, while
        // nothing at all or a folder does.
        bool kept;           // what keep_to_owner says
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, OwnFileState::missing, false},
        {"a file", [](const fs::path& file) { std::ofstream(file) << "secret"; },
         OwnFileState::fine, true},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); },
         OwnFileState::not_plain, false},
        {"a read-only file",
         [](const fs::path& file) {
             // The bytes go in first, because a file with the read-only attribute can no longer be
             // opened for writing.
             std::ofstream(file) << "secret";
             make_read_only(file);
         },
         OwnFileState::unwritable, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TestFolder folder;
        // The wide literal reaches the path as UTF-16, so the name does not depend on the system's
        // code page.
        const fs::path file = folder / L"登录.txt";
        c.make(file);
        EXPECT_EQ(check_own_file(file, Links::followed).state, c.state);
        EXPECT_EQ(check_own_file(file, Links::refused).state, c.state);
        // Asked last, so that both checks above see the place just as the case made it.
        EXPECT_EQ(keep_to_owner(file), c.kept);
        ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    // A missing parent folder counts as a missing file, not as a state of its own.
    const test::TestFolder folder;
    EXPECT_EQ(check_own_file(folder / "no-folder" / "cookies.txt", Links::refused).state,
              OwnFileState::missing);
}

TEST(OwnFileWin32, IsMadeNeverOverAnotherAndOnlyInAFolderThatTakesIt) {
    const test::TestFolder folder;
    const fs::path file = folder / "cookies.txt";
    ASSERT_TRUE(create_own_file(file));
    EXPECT_EQ(check_own_file(file, Links::refused).state, OwnFileState::fine);
    // Gives the file bytes to lose: a second create_own_file that emptied it would show in the
    // read below.
    std::ofstream(file) << "kept";
    const Result<> again = create_own_file(file);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.failure().code, std::errc::file_exists);
    std::ifstream kept(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");

    // The answer is a refusal, so false means that the folder takes files.
    EXPECT_FALSE(folder_write_refusal(folder.path()));
    // The one entry is cookies.txt; whatever the question put into the folder has to be removed
    // again.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1)
        << "the probe is gone";
    EXPECT_TRUE(folder_write_refusal(folder / "no-folder"));
}

// The folders Windows gives the user: the options roam with the account, the login and the
// ledger stay on the machine.
TEST(OwnFileWin32, TheUsersFoldersAreAppDataAndLocalAppData) {
    EXPECT_EQ(user_config_home(), fs::path(_wgetenv(L"APPDATA")));
    EXPECT_EQ(user_data_home(), fs::path(_wgetenv(L"LOCALAPPDATA")));
}

TEST(OwnFileWin32, AFileReplacedOrWrittenHasAnotherIdentity) {
    const test::TestFolder folder;
    const fs::path file = folder / L"数据包.csv";
    // Three bytes without a line end, so text mode changes nothing and the size is 3.
    std::ofstream(file) << "old";
    const std::optional<FileIdentity> first = identity_of(file);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->size, 3u);
    // Asking again with nothing changed gives an equal identity, without which every comparison
    // would report a change.
    EXPECT_EQ(identity_of(file), first);
    {
        // The inner scope ends the NewFile before the identity is taken again.
        Result<NewFile> replacement =
            NewFile::create(folder.path(), folder / "new", TemporaryFiles::named);
        ASSERT_TRUE(replacement);
        ASSERT_TRUE(replacement->write("new"));
        ASSERT_TRUE(replacement->replace(file));
    }
    const std::optional<FileIdentity> replaced = identity_of(file);
    ASSERT_TRUE(replaced.has_value());
    // "new" is as long as "old", so the size cannot tell the two apart; the file part has to.
    EXPECT_NE(replaced->file, first->file);
    // Appending writes into the same file: the size goes from 3 to 3 + 2 = 5 and the file part
    // stays.
    std::ofstream(file, std::ios::app) << "er";
    const std::optional<FileIdentity> written = identity_of(file);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->size, 5u);
    EXPECT_EQ(written->file, replaced->file);
    // A folder has no identity, just as a missing file has none.
    EXPECT_FALSE(identity_of(folder.path()).has_value());
    EXPECT_FALSE(identity_of(folder / "missing").has_value());
}

}  // namespace
}  // namespace picmove::base
