// Files of the user's own that nobody else may read: what lies at their place, how one is made
// and how one is kept to its owner.

#include "base/files/own_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "support/system/file_kinds.h"
#include "support/test_folder.h"

namespace picmove::base {
namespace {

namespace fs = std::filesystem;

constexpr auto kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

void make_private(const fs::path& file) {
    std::ofstream(file) << "secret";
    fs::permissions(file, kOwnerOnly);
}

TEST(OwnFile, TellsWhatLiesInThePlaceOfTheFile) {
    const bool root = test::running_as_root();
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> make;  // what lies at folder / "file"
        OwnFileState followed, refused;
        test::CaseNeeds needs = {};
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, OwnFileState::missing, OwnFileState::missing},
        {"a private file", [](const fs::path& folder) { make_private(folder / "file"); },
         OwnFileState::fine, OwnFileState::fine},
        {"a link to a private file",
         [](const fs::path& folder) {
             make_private(folder / "real");
             test::make_symlink("real", folder / "file");
         },
         OwnFileState::fine,
         OwnFileState::not_plain,
         {.link = true}},
        {"a folder", [](const fs::path& folder) { fs::create_directory(folder / "file"); },
         OwnFileState::not_plain, OwnFileState::not_plain},
        {"a file others may read",
         [](const fs::path& folder) {
             make_private(folder / "file");
             fs::permissions(folder / "file", fs::perms::group_read, fs::perm_options::add);
         },
         OwnFileState::open_to_others,
         OwnFileState::open_to_others,
         {.permission_bits = true}},
        // No permission stops root, so root gets a file of another user's instead.
        {root ? "a file of another user" : "a read-only file",
         [root](const fs::path& folder) {
             make_private(folder / "file");
             if (root) {
                 test::give_to_another_user(folder / "file");
             } else {
                 fs::permissions(folder / "file", fs::perms::owner_read);
             }
         },
         root ? OwnFileState::someone_elses : OwnFileState::unwritable,
         root ? OwnFileState::someone_elses : OwnFileState::unwritable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (test::case_cannot_hold(c.name, c.needs)) {
            continue;
        }
        const test::TestFolder folder;
        c.make(folder.path());
        EXPECT_EQ(check_own_file(folder / "file", Links::followed).state, c.followed);
        EXPECT_EQ(check_own_file(folder / "file", Links::refused).state, c.refused);
    }
}

// Made for its owner alone whatever the umask, and never over what is there already.
TEST(OwnFile, IsMadeForItsOwnerAloneAndNeverOverAnother) {
    const test::TestFolder folder;
    const Result<> made = [&] {
        const test::ScopedUmask mask(0277);
        return create_own_file(folder / "cookies.txt");
    }();
    ASSERT_TRUE(made) << made.reason();
    if (const auto bits = test::permission_bits(folder / "cookies.txt")) {
        EXPECT_EQ(*bits, kOwnerOnly);
    }
    EXPECT_EQ(check_own_file(folder / "cookies.txt", Links::refused).state, OwnFileState::fine);

    make_private(folder / "kept");
    if (test::symlinks_available()) {
        test::make_symlink("elsewhere", folder / "dangling");
    }
    for (const char* taken : {"kept", "dangling"}) {
        SCOPED_TRACE(taken);
        if (std::string_view(taken) == "dangling" &&
            test::case_cannot_hold(taken, {.link = true})) {
            continue;
        }
        const Result<> again = create_own_file(folder / taken);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.failure().code, std::errc::file_exists);
    }
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

// Others lose every permission and the owner keeps its own, read-only included; what is not the
// user's plain file is left as it is.
TEST(OwnFile, IsKeptToItsOwner) {
    const test::TestFolder folder;
    struct Case {
        const char* name;
        fs::perms before, after;
    };
    const Case cases[] = {
        {"readable by all", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read,
         fs::perms::owner_all},
        {"read-only for all", fs::perms::owner_read | fs::perms::group_read, fs::perms::owner_read},
        {"private already", kOwnerOnly, kOwnerOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (test::case_cannot_hold(c.name, {.link = true, .permission_bits = true})) {
            continue;
        }
        make_private(folder / "real");
        fs::permissions(folder / "real", c.before);
        fs::remove(folder / "link");
        test::make_symlink("real", folder / "link");
        EXPECT_TRUE(keep_to_owner(folder / "link"));
        EXPECT_EQ(fs::status(folder / "real").permissions(), c.after);
    }
    fs::create_directory(folder / "folder");
    const fs::perms folder_mode = fs::status(folder / "folder").permissions();
    EXPECT_FALSE(keep_to_owner(folder / "folder"));
    EXPECT_FALSE(keep_to_owner(folder / "missing"));
    EXPECT_EQ(fs::status(folder / "folder").permissions(), folder_mode);
}

}  // namespace
}  // namespace picmove::base
