// Replacing a file the seller keeps: the old bytes or the new ones, whole, whatever stops the
// replace, through symbolic links, never over a read-only file, and readable by whom it should be.

#include "base/files/replaced_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/system/file_kinds.h"
#include "support/system/file_size_limit.h"
#include "support/test_folder.h"

namespace picmove::base {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps line ends as given, and the stream closes with the statement, so the bytes are
// in the file on return.
void write_bytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as empty text, which then fails the comparison with the bytes
// expected.
std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Sorted because a folder's entries come in no fixed order. Listing them all shows any temporary
// file left behind.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplacedFile, ReplacesWholeOrLeavesTheOldFileAndSaysWhere) {
    // The sizes stand on either side of the 4096 bytes allowed in the full-disk cases: the old
    // file has 3004 and fits, the new one has 5004 and fails partway through.
    const std::string old_bytes = "old " + std::string(3000, 'o');
    const std::string new_bytes = "new " + std::string(5000, 'n');
    struct Case {
        const char* name;
        // circle counts only together with link, since it chooses what the link names.
        bool link, read_only, full_disk, circle;
        std::optional<ReplaceStep> failed_at;  // nothing: replaced
    };
    const Case cases[] = {
        {"a plain file", false, false, false, false, {}},
        {"through a link", true, false, false, false, {}},
        {"read-only", false, true, false, false, ReplaceStep::write_protected},
        {"read-only, through a link", true, true, false, false, ReplaceStep::write_protected},
        {"full disk", false, false, true, false, ReplaceStep::writing},
        {"full disk, through a link", true, false, true, false, ReplaceStep::writing},
        {"links in a circle", true, false, false, true, ReplaceStep::following_links},
    };
    // Both kinds of temporary file must end in the same results, so every case runs with each.
    for (const TemporaryFiles kind :
         {TemporaryFiles::unnamed_where_possible, TemporaryFiles::named}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == TemporaryFiles::named ? ", named" : ""));
            if (test::case_cannot_hold(c.name, {.link = c.link, .full_disk = c.full_disk})) {
                continue;
            }
            const test::TestFolder folder;
            const fs::path real = folder / "options.ini";
            write_bytes(real, old_bytes);
            // path is what replace_file is given; real is the file whose bytes are checked. They
            // differ only when a link is used.
            fs::path path = real;
            if (c.link) {
                path = folder / "link.ini";
                // The target is a bare name, looked up from the link's own folder. In a circle the
                // link names itself, and options.ini lies beside it untouched.
                test::make_symlink(c.circle ? "link.ini" : "options.ini", path);
            }
            if (c.read_only) {
                // On POSIX systems renaming over a file needs a writable folder, not a writable
                // file, so replace_file has to notice the missing write permission itself.
                fs::permissions(real, fs::perms::owner_read | fs::perms::group_read);
            }
            // The lambda limits the file size for the replace alone; the limit is gone before the
            // checks below.
            const ReplaceResult replaced = [&] {
                std::optional<test::FileSizeLimit> full;
                if (c.full_disk) {
                    full.emplace(4096);
                }
                return replace_file(path, new_bytes, {.temporaries = kind});
            }();
            ASSERT_EQ(replaced.ok(), !c.failed_at.has_value()) << replaced.reason();
            if (c.failed_at) {
                EXPECT_EQ(replaced.failed_at, *c.failed_at);
                EXPECT_FALSE(replaced.reason().empty());
            }
            EXPECT_EQ(read_bytes(real), c.failed_at ? old_bytes : new_bytes);
            // Replacing through a link must change the file it names and leave the link a link,
            // not put a plain file in its place.
            EXPECT_EQ(test::is_link(path), c.link);
            EXPECT_EQ(names_in(folder.path()),
                      c.link ? (std::vector<std::string>{"link.ini", "options.ini"})
                             : std::vector<std::string>{"options.ini"});
        }
    }
}

// Where the file cannot go, the reason names what lies there, in the same words on every system.
TEST(ReplacedFile, AFolderInItsPlaceOrAFileOnItsPathIsNamed) {
    const test::TestFolder folder;
    fs::create_directory(folder / "folder.ini");
    write_bytes(folder / "file", "a file");
    struct Case {
        fs::path path;
        std::errc code;
    };
    // The first path is itself a folder, the second uses a plain file as a folder, and the third
    // has a name of 304 characters, over the 255 that common file systems allow.
    const Case cases[] = {
        {folder / "folder.ini", std::errc::is_a_directory},
        {folder / "file" / "options.ini", std::errc::not_a_directory},
        {folder / (std::string(300, 'a') + ".ini"), std::errc::filename_too_long},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const ReplaceResult replaced = replace_file(c.path, "new");
        ASSERT_FALSE(replaced.ok());
        EXPECT_EQ(replaced.failure().code, std::make_error_code(c.code)) << replaced.reason();
        // The reason must be exactly the words for the portable code, so a message of the system's
        // own would fail here.
        EXPECT_EQ(replaced.reason(), error_words(std::make_error_code(c.code)));
    }
    // The failed attempts leave both the folder and the file that stood in the way as they were.
    EXPECT_TRUE(fs::is_directory(folder / "folder.ini"));
    EXPECT_EQ(read_bytes(folder / "file"), "a file");
}

// A file for the seller's login is nobody else's to read from its first byte on, whatever the
// umask; any other keeps the permissions of the file it replaces.
TEST(ReplacedFile, TheNewFileIsReadableByWhomItShouldBe) {
    constexpr auto kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
    constexpr auto kShared = kOwnerOnly | fs::perms::group_read | fs::perms::others_read;
    struct Case {
        const char* name;
        NewFileAccess access;
        std::optional<fs::perms> old;  // nothing: no file there yet
        unsigned umask;
        fs::perms expected;
    };
    // In the first case the usual 0666 less the umask 022 gives 0644, which is kShared. The
    // owner-only case has umask 0, which takes nothing away, so the narrow permissions must come
    // from replace_file. In the last, 0740 becomes 0700: the owner's execute bit stays and the
    // group's read bit goes.
    const Case cases[] = {
        {"a new file, the system's way", NewFileAccess::system_default, {}, 022, kShared},
        {"a new file, the owner's only", NewFileAccess::owner_only, {}, 0, kOwnerOnly},
        {"the old file's permissions", NewFileAccess::system_default, kOwnerOnly, 0, kOwnerOnly},
        {"the old file's owner bits only", NewFileAccess::owner_only,
         fs::perms::owner_all | fs::perms::group_read, 0, fs::perms::owner_all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (test::case_cannot_hold(c.name, {.permission_bits = true})) {
            continue;
        }
        const test::TestFolder folder;
        const fs::path file = folder / "cookies.txt";
        if (c.old) {
            write_bytes(file, "old");
            fs::permissions(file, *c.old);
        }
        {
            // The umask belongs to the whole process, so it is held only around the replace; the
            // old file and its permissions are set before it.
            const test::ScopedUmask mask(c.umask);
            ASSERT_TRUE(replace_file(file, "new", {.access = c.access}));
        }
        EXPECT_EQ(read_bytes(file), "new");
        EXPECT_EQ(fs::status(file).permissions(), c.expected);
    }
}

TEST(ReplacedFile, AMissingFolderIsMadeOnlyWhenAsked) {
    const test::TestFolder folder;
    const fs::path file = folder / "options" / "options.ini";
    // Without make_folder the missing folder stops the replace at creating, and the failed attempt
    // must not leave the folder behind.
    const ReplaceResult refused = replace_file(file, "new");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failed_at, ReplaceStep::creating);
    EXPECT_FALSE(fs::exists(file.parent_path()));

    ASSERT_TRUE(replace_file(file, "new", {.make_folder = true}));
    EXPECT_EQ(read_bytes(file), "new");

    // make_folder cannot help where a plain file has the folder's name: the replace fails at the
    // same step, and that file keeps its bytes.
    write_bytes(folder / "in_the_way", "a file where a folder should be");
    const ReplaceResult blocked =
        replace_file(folder / "in_the_way" / "options.ini", "new", {.make_folder = true});
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.failed_at, ReplaceStep::creating);
    EXPECT_EQ(read_bytes(folder / "in_the_way"), "a file where a folder should be");
}

}  // namespace
}  // namespace picmove::base
