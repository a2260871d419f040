/*
 * Checks what saving a package leaves on the disk and in the log: the new text, the backup, a text
 * set aside, or the old package untouched. Tests call save_package directly, or the run-end and
 * stop sequences that clean up and encode the text before saving it. Failures are brought about by
 * links, permissions, a size limit standing in for a full disk, changes made from the stage
 * callback, and a child process that kills itself at a chosen stage. The package stamp must be
 * taken before a change for the save to notice it, and the log lines add up until a test clears
 * them.
 */
#include "engine/rewrite/package_saving.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_bytes.h"
#include "base/text/base64.h"
#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "package/package_file.h"
#include "package/tmall536.h"
#include "support/system/child_part.h"
#include "support/system/file_kinds.h"
#include "support/system/file_size_limit.h"
#include "support/system/folder_removal.h"
#include "support/system/platform.h"
#include "support/test_folder.h"

namespace picmove::engine {
namespace {

namespace fs = std::filesystem;
using test::FileSizeLimit;

// Goes through char8_t because a path made from a plain string is read in the system's own
// encoding on some platforms, which would garble the Chinese part of the backup names.
fs::path utf8_path(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Our temporary files in the folder, by name.
std::vector<std::string> temporaries_in(const fs::path& folder) {
    // The names come in no fixed order, which does no harm while callers compare the list with an
    // empty one.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::u8string name = entry.path().filename().u8string();
        if (name.find(u8".saving-") != std::u8string::npos) {
            found.emplace_back(name.begin(), name.end());
        }
    }
    return found;
}

// Saves a text of n bytes over the package of the place given, with a backup, and dies at the
// given occurrence of the given stage. Arguments: package file, folder, base name, stage,
// occurrence, 1 for named temporaries, n, and 1 when the package changes first: it is stamped,
// then "more" is appended, as by the seller during a run.
PICMOVE_CHILD_PART(save_and_die) {
    // The arguments are read by position and must stay in the order in which save_in_child passes
    // them.
    const package::PackagePlace place{base::utf8_path(arguments.at(0)), arguments.at(1),
                                      arguments.at(2)};
    const auto stage = static_cast<SaveStage>(std::stoi(arguments.at(3)));
    const int occurrence = std::stoi(arguments.at(4));
    const auto kind = arguments.at(5) == "1" ? base::TemporaryFiles::named
                                             : base::TemporaryFiles::unnamed_where_possible;
    // Without a stamp the save has nothing to hold the package against, so the change is made only
    // together with one. The stamp comes first and the append second; the other way round the
    // stamp would already describe the changed file.
    std::optional<package::PackageStamp> listed;
    if (arguments.at(7) == "1") {
        listed = package::stamp_package(place.file);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the save looks at the file.
        std::ofstream(place.file, std::ios::binary | std::ios::app) << "more";
    }
    // Only visits to the wanted stage are counted: with part_written and occurrence 3 the child
    // lives through two parts and dies at the third.
    int seen = 0;
    const SaveResult saved = save_package(
        std::string(std::stoul(arguments.at(6)), 'n'), place, listed, true, {2026, 1, 2, 9, 5, 7},
        {},
        [&](SaveStage at) {
            if (at == stage && ++seen == occurrence) {
                test::die_now();
            }
        },
        kind);
    // Reached only when the stage did not come often enough. The child then ends normally, and the
    // parent's comparison with kEndedByKill fails.
    return saved ? 0 : 1;
}

// Gives each test an empty folder and the place of a package "items.csv" in it. The package itself
// is not written, so a test that needs an old one writes it first.
class SavingTest : public ::testing::Test {
  protected:
    // How the child that saves with save_and_die ended.
    std::optional<int> save_in_child(SaveStage stage, int occurrence, base::TemporaryFiles kind,
                                     std::size_t size, bool changed_first) {
        // Only the size of the new text is passed; the child builds it from the letter 'n', so a
        // caller must compare with a text of that same letter. A child that could not be started
        // gives no value, which is unequal to kEndedByKill and fails the test too.
        std::optional<test::SpawnedProgram> child = test::start_child_part(
            "save_and_die",
            {base::utf8_of(place_.file), place_.directory, place_.base_name,
             std::to_string(static_cast<int>(stage)), std::to_string(occurrence),
             kind == base::TemporaryFiles::named ? "1" : "0", std::to_string(size),
             changed_first ? "1" : "0"},
            scratch_ / "out", scratch_ / "err");
        return child ? child->wait() : std::nullopt;
    }

    void SetUp() override {
        // The process id and the test's name keep test programs that run at the same time out of
        // each other's folders. The folder is removed first in case an earlier process with the
        // same id left one behind.
        folder_ = fs::temp_directory_path() /
                  ("picmove-saving-" + std::to_string(test::process_id()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        test::remove_tree(folder_);
        fs::create_directories(folder_);
        place_.file = folder_ / "items.csv";
        place_.directory = folder_.string() + "/";
        place_.base_name = "items";
    }
    void TearDown() override { test::remove_tree(folder_); }

    // Replaces whatever the file held. Binary mode keeps "\r\n" and UTF-16 bytes as they are on
    // every platform.
    static void write(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static void append(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
    }
    // A file that cannot be read gives "<missing>" instead of an error, so one comparison covers
    // both the content and the absence of a file.
    static std::string read(const fs::path& path) {
        const Result<std::string> bytes = base::read_file_bytes(path);
        return bytes ? *bytes : "<missing>";
    }
    // Lists everything in the folder, also links, subfolders and temporary files, so comparing the
    // whole list also shows that nothing extra was left. The names are UTF-8 and sorted by their
    // bytes; expected lists must be in that order.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::u8string name = entry.path().filename().u8string();
            names.emplace_back(name.begin(), name.end());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Each line is copied, since the view need not outlive the call. The sink holds the fixture's
    // address and must not be used after the test.
    base::LogSink sink() {
        return [this](std::string_view line) { lines_.emplace_back(line); };
    }

    fs::path folder_;
    package::PackagePlace place_;
    // One entry for each call of the sink, line ending included. It grows over several saves, so
    // tests with many cases clear it for each.
    std::vector<std::string> lines_;
    // The children's output, away from the package's folder.
    const test::TestFolder scratch_{"saving-child"};
};

// Hour, minute and second are joined without leading zeros and without the date: 9:05:07 gives
// 957, while 1:23:45 and 12:03:45 both give 12345. Different times can therefore ask for the same
// name, which is one reason why a backup may need a number.
TEST_F(SavingTest, BackupNamesAreNotPadded) {
    EXPECT_EQ(backup_file_name("items", {2026, 1, 2, 9, 5, 7}), "items_957备份.csv");
    EXPECT_EQ(backup_file_name("items", {2026, 1, 2, 1, 23, 45}), "items_12345备份.csv");
    EXPECT_EQ(backup_file_name("items", {2026, 1, 2, 12, 3, 45}), "items_12345备份.csv");
    EXPECT_EQ(backup_file_name("a", {2026, 1, 2, 0, 0, 0}), "a_000备份.csv");
}

// Both saves are given the same time, so both want "items_957备份.csv". The first copies "old"
// there; the second finds the name taken and copies "new", the text the first save wrote, to the
// name ending in "_2".
TEST_F(SavingTest, BackupsAreCopiesAndASecondOneInTheSameSecondGetsANumber) {
    write(place_.file, "old");
    const base::LocalTime now{2026, 1, 2, 9, 5, 7};
    const SaveResult first = save_package("new", place_, std::nullopt, true, now, sink());
    const SaveResult second = save_package("newer", place_, std::nullopt, true, now, sink());
    EXPECT_TRUE(first.ok());
    EXPECT_TRUE(second.ok());
    EXPECT_EQ(read(place_.file), "newer");
    EXPECT_EQ(read(folder_ / utf8_path("items_957备份.csv")), "old");
    EXPECT_EQ(read(folder_ / utf8_path("items_957备份_2.csv")), "new");
    // "." sorts before "_", so the package comes before its backups and the unnumbered backup
    // before the numbered one.
    EXPECT_EQ(files(),
              (std::vector<std::string>{"items.csv", "items_957备份.csv", "items_957备份_2.csv"}));
    EXPECT_EQ(lines_, (std::vector<std::string>{"  文件保存成功！\r\n", "  文件保存成功！\r\n"}));
}

// The first save has the switch on but no package to copy; the second has a package but the switch
// off. Either one alone gives no backup, and neither counts as a failure.
TEST_F(SavingTest, NoBackupWithoutPackageOrSwitch) {
    const SaveResult created =
        save_package("new", place_, std::nullopt, true, {2026, 1, 2, 9, 5, 7}, sink());
    EXPECT_TRUE(created.ok());
    EXPECT_FALSE(created->backup);
    const SaveResult plain =
        save_package("newer", place_, std::nullopt, false, {2026, 1, 2, 9, 5, 8}, sink());
    EXPECT_FALSE(plain->backup);
    EXPECT_EQ(files(), std::vector<std::string>{"items.csv"});
}

TEST_F(SavingTest, FailedWriteLeavesTheOldPackageAndSaysWhy) {
    struct Case {
        const char* name;
        fs::path path;
    };
    // A folder stands under the name the package file should have, so the new text cannot take its
    // place.
    fs::create_directories(folder_ / "a folder.csv");
    const std::vector<Case> cases = {
        {"missing folder", folder_ / "missing" / "items.csv"},
        {"a folder in the way", folder_ / "a folder.csv"},
        {"no path", fs::path()},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the count below shows exactly one line for one failed
        // save.
        lines_.clear();
        package::PackagePlace place = place_;
        place.file = c.path;
        const SaveResult result = save_package("new", place, std::nullopt, false, {}, sink());
        EXPECT_FALSE(result.ok()) << c.name;
        ASSERT_EQ(lines_.size(), 1u) << c.name;
        EXPECT_TRUE(lines_[0].starts_with("  文件保存失败！")) << c.name;
        EXPECT_TRUE(lines_[0].ends_with("\r\n")) << c.name;
        // The line must be longer than the bare message and its line ending, that is, it must give
        // a reason. The wording is left open because it may come from the system.
        EXPECT_GT(lines_[0].size(), std::string("  文件保存失败！\r\n").size()) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(folder_ / "a folder.csv"));
    // The missing folder was not created on the way, and no temporary file stayed behind.
    EXPECT_EQ(files(), std::vector<std::string>{"a folder.csv"});
}

// Saving goes through symbolic links to the file they lead to and leaves the links in place.
TEST_F(SavingTest, SavingThroughSymbolicLinksReplacesTheFileTheyLeadTo) {
    PICMOVE_SKIP_WITHOUT(.link = true);
    struct Case {
        const char* name;
        std::vector<std::pair<fs::path, fs::path>> links;  // link, what it holds
        fs::path file;
        bool file_exists;
    };
    // The relative targets in the cases count from the folder that holds the link, so
    // "store/real.csv" held by a link in the package's folder means the same file as store /
    // "real.csv".
    const fs::path store = folder_ / "store";
    const std::vector<Case> cases = {
        {"relative, same folder", {{"items.csv", "real.csv"}}, folder_ / "real.csv", true},
        {"absolute, other folder", {{"items.csv", store / "real.csv"}}, store / "real.csv", true},
        {"chain of two",
         {{"items.csv", "hop.csv"}, {"hop.csv", "store/real.csv"}},
         store / "real.csv",
         true},
        {"leading nowhere yet", {{"items.csv", "store/new.csv"}}, store / "new.csv", false},
    };
    for (const auto& c : cases) {
        test::remove_tree(folder_);
        // This makes the package's folder again as well, as the parent of the store.
        fs::create_directories(store);
        if (c.file_exists) {
            write(c.file, "old");
        }
        for (const auto& [link, target] : c.links) {
            test::make_symlink(target, folder_ / link);
        }
        const SaveResult result =
            save_package("new", place_, std::nullopt, true, {2026, 1, 2, 9, 5, 7}, sink());
        EXPECT_TRUE(result.ok()) << c.name;
        EXPECT_EQ(read(c.file), "new") << c.name;
        for (const auto& [link, target] : c.links) {
            EXPECT_TRUE(test::is_link(folder_ / link)) << c.name;
            // The link must still hold the very target it was given; a relative one turned into an
            // absolute one would fail here.
            EXPECT_EQ(test::link_target(folder_ / link), target) << c.name;
        }
        // The backup goes to the package's folder under the package's own base name, not beside
        // the file in the store and not under the name "real". Where the links led to no file yet,
        // there was nothing to copy.
        EXPECT_EQ(fs::exists(folder_ / utf8_path("items_957备份.csv")), c.file_exists) << c.name;
        if (c.file_exists) {
            EXPECT_EQ(read(folder_ / utf8_path("items_957备份.csv")), "old") << c.name;
        }
        // Both folders are looked at, since a temporary file could be left beside the link as well
        // as beside the file it leads to.
        EXPECT_EQ(temporaries_in(folder_), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(temporaries_in(store), std::vector<std::string>{}) << c.name;
        ASSERT_TRUE(result->stamp) << c.name;
        // The stamp describes the file at the end of the links, yet it is checked through the
        // package's own path, as the next save would do.
        EXPECT_TRUE(package::is_unchanged(*result->stamp, place_.file)) << c.name;
    }
}

// A package the seller made read-only is left as it is, also for an administrator, whom the
// system would let write; the save fails and says why.
TEST_F(SavingTest, ReadOnlyPackageIsLeftAsItIs) {
    struct Case {
        const char* name;
        bool through_link;
    };
    for (const Case c : {Case{"package", false}, Case{"file behind a link", true}}) {
        if (test::case_cannot_hold(c.name, {.link = c.through_link})) {
            continue;
        }
        test::remove_tree(folder_);
        fs::create_directories(folder_);
        lines_.clear();
        const fs::path file = c.through_link ? folder_ / "real.csv" : place_.file;
        write(file, "old");
        // The file is made read-only after it is written, as the test could not fill it otherwise.
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        if (c.through_link) {
            test::make_symlink("real.csv", place_.file);
        }
        const SaveResult result =
            save_package("new", place_, std::nullopt, true, {2026, 1, 2, 9, 5, 7}, sink());
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(read(file), "old") << c.name;
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none)
            << c.name;
        // The full set of permission bits is compared only where the helper gives one; the owner's
        // write bit above is checked everywhere.
        if (const auto bits = test::permission_bits(file)) {
            EXPECT_EQ(*bits & fs::perms::mask, fs::perms::owner_read | fs::perms::group_read)
                << c.name;
        }
        EXPECT_EQ(test::is_link(place_.file), c.through_link) << c.name;
        // The message names the file that is read-only, so behind a link it gives the path of
        // "real.csv" and not that of the package. It is the only line logged.
        EXPECT_EQ(lines_, std::vector<std::string>{"  文件保存失败！数据包 " + file.string() +
                                                   " 是只读文件，已保持原样\r\n"})
            << c.name;
        // The switch for a backup is on, yet only the file, and the link where there is one, may
        // be in the folder: the save stops before it leaves a backup.
        EXPECT_EQ(files().size(), c.through_link ? 2u : 1u) << c.name;
    }
}

// On a full disk nothing half-written stays: a backup that cannot be copied stops the save, and
// a package that cannot be written stays as it was, its backup whole beside it.
TEST_F(SavingTest, FullDiskLeavesThePackageAndNoPartOfAFile) {
    PICMOVE_SKIP_WITHOUT(.full_disk = true);
    constexpr std::uint64_t kRoom = 4096;
    struct Case {
        const char* name;
        std::size_t old_size;
        std::size_t new_size;
        bool backup;
        bool saved;
        std::vector<std::string> files;
        const char* reason;
    };
    // In the first case the old text of 6000 bytes is over the limit of 4096, so the copy fails
    // although the 10 new bytes would fit. In the second the copy of 100 bytes fits and the new
    // text does not, so the finished backup stays beside the old package.
    const std::vector<Case> cases = {
        {"backup does not fit", 6000, 10, true, false, {"items.csv"}, "无法写入数据包的备份（"},
        {"new text does not fit",
         100,
         6000,
         true,
         false,
         {"items.csv", "items_957备份.csv"},
         "无法写入 "},
        {"new text does not fit, no backup", 100, 6000, false, false, {"items.csv"}, "无法写入 "},
        {"both fit", 100, 200, true, true, {"items.csv", "items_957备份.csv"}, nullptr},
    };
    // Every case runs with both ways of making temporary files, since each has its own way of
    // cleaning up after a failed write.
    for (const base::TemporaryFiles kind :
         {base::TemporaryFiles::unnamed_where_possible, base::TemporaryFiles::named}) {
        for (const auto& c : cases) {
            const std::string label =
                c.name + std::string(kind == base::TemporaryFiles::named ? " named" : "");
            test::remove_tree(folder_);
            fs::create_directories(folder_);
            lines_.clear();
            const std::string old_text(c.old_size, 'o');
            const std::string new_text(c.new_size, 'n');
            write(place_.file, old_text);
            std::optional<SaveResult> result;
            {
                // The limit begins only after the old text is on the disk, because 6000 bytes
                // could not be written under it, and it ends before the files are read. The result
                // is an optional so that it can be filled in here and checked outside.
                const FileSizeLimit full(kRoom);
                result.emplace(save_package(new_text, place_, std::nullopt, c.backup,
                                            {2026, 1, 2, 9, 5, 7}, sink(), {}, kind));
            }
            EXPECT_EQ(result->ok(), c.saved) << label;
            EXPECT_EQ(read(place_.file), c.saved ? new_text : old_text) << label;
            EXPECT_EQ(files(), c.files) << label;
            if (c.files.size() > 1) {
                EXPECT_EQ(read(folder_ / utf8_path("items_957备份.csv")), old_text) << label;
            }
            ASSERT_EQ(lines_.size(), 1u) << label;
            if (c.reason != nullptr) {
                // Only the beginning of the reason is compared: it tells which of the two writes
                // failed, and what follows may differ between systems.
                EXPECT_TRUE(lines_[0].starts_with(std::string("  文件保存失败！") + c.reason))
                    << label << ": " << lines_[0];
            }
        }
    }
}

// A child process saves a package of a few megabytes and is killed at each stage of saving; the
// package file then holds the old text or the new one, never a part, and a backup is whole. A kill
// before the new file is named leaves nothing where the system has unnamed files, and whatever a
// kill leaves goes at the next save.
TEST_F(SavingTest, KillDuringSavingLeavesOldOrNewPackageAndNoTemporaryFile) {
    // Three megabytes (3 << 20 is 3145728 bytes) must make saving go through at least three parts,
    // or the cases with occurrence 3 would never kill the child. The new text is 12345 bytes
    // longer, so the size alone already tells the two apart.
    const std::string old_text(3 << 20, 'o');
    const std::string new_text((3 << 20) + 12345, 'n');
    struct Case {
        SaveStage stage;
        int occurrence;
        bool new_expected;
        bool may_leave_temporary;  // with unnamed files
    };
    // Only a kill after the replacement finds the new text; at every earlier stage the package
    // still holds the old one. At the stage "named" the new file has a name but is not yet in the
    // package's place, so it may stay behind even where unnamed files exist.
    const std::vector<Case> cases = {
        {SaveStage::backup_part_copied, 1, false, false},
        {SaveStage::backup_part_copied, 3, false, false},
        {SaveStage::backup_made, 1, false, false},
        {SaveStage::part_written, 1, false, false},
        {SaveStage::part_written, 3, false, false},
        {SaveStage::written, 1, false, false},
        {SaveStage::named, 1, false, true},
        {SaveStage::replaced, 1, true, false},
    };
    for (const base::TemporaryFiles kind :
         {base::TemporaryFiles::unnamed_where_possible, base::TemporaryFiles::named}) {
        for (const auto& c : cases) {
            const std::string label = std::to_string(static_cast<int>(c.stage)) + "/" +
                                      std::to_string(c.occurrence) + " named " +
                                      std::to_string(kind == base::TemporaryFiles::named);
            write(place_.file, old_text);
            // This also proves that the stage was reached: a child that saved to the end would
            // exit normally, and the checks below would show nothing about a kill.
            ASSERT_EQ(save_in_child(c.stage, c.occurrence, kind, new_text.size(), false),
                      test::kEndedByKill)
                << label;
            const std::string saved = read(place_.file);
            EXPECT_EQ(saved.size(), c.new_expected ? new_text.size() : old_text.size()) << label;
            // Compared as a bool, since a failure would otherwise print megabytes; the sizes above
            // give the readable hint.
            EXPECT_TRUE(saved == (c.new_expected ? new_text : old_text)) << label;
            // Depending on the stage there may be no backup yet, which is fine; one that does
            // carry its name must hold the whole old text.
            for (const auto& name : files()) {
                if (name.starts_with("items_957备份")) {
                    EXPECT_TRUE(read(folder_ / utf8_path(name)) == old_text)
                        << label << " " << name;
                }
            }
            if (kind == base::TemporaryFiles::unnamed_where_possible &&
                test::unnamed_files_available() && !c.may_leave_temporary) {
                EXPECT_EQ(temporaries_in(folder_), std::vector<std::string>{}) << label;
            }
            // This save runs in the test's own process and to its end. It gets no stamp, so it
            // does not matter which text the kill left in the package.
            EXPECT_TRUE(save_package("next", place_, std::nullopt, false, {}, sink()).ok())
                << label;
            EXPECT_EQ(temporaries_in(folder_), std::vector<std::string>{}) << label;
            // The folder is emptied for the next case, where a backup left from this one would
            // pass for one made by the next child.
            for (const auto& entry : fs::directory_iterator(folder_)) {
                fs::remove(entry.path());
            }
        }
    }
}

// A package replaced or changed on disk while the run went on is the seller's newer work: it stays
// as it is, and the run's text goes beside it under a name that is no
// package's, whether the change came before the save or while the new text was being written.
TEST_F(SavingTest, PackageChangedDuringTheRunIsLeftAndTheTextGoesBeside) {
    const base::LocalTime now{2026, 1, 2, 9, 5, 7};
    // Puts another file in the package's place by renaming. "NEW" is as long as "old" and the time
    // is copied over before the rename, so neither size nor time gives the change away; something
    // else about the file has to.
    const auto replace_with = [](const fs::path& file, const std::string& bytes) {
        const auto time = fs::last_write_time(file);
        write(file.string() + ".other", bytes);
        fs::last_write_time(file.string() + ".other", time);
        fs::rename(file.string() + ".other", file);
    };
    struct Case {
        const char* name;
        bool through_link;
        bool while_writing;  // the change comes when the new text is on the disk
        // Gets the file itself, not the link that may lead to it.
        std::function<void(const fs::path&)> change;
        std::optional<std::string> left;  // what the package file holds after the save
    };
    const std::vector<Case> cases = {
        {"appended to", false, false, [](const fs::path& f) { append(f, "more"); }, "oldmore"},
        {"appended to while writing", false, true, [](const fs::path& f) { append(f, "more"); },
         "oldmore"},
        {"replaced by a file of the same size and time", false, false,
         [&](const fs::path& f) { replace_with(f, "NEW"); }, "NEW"},
        {"replaced while writing", false, true, [&](const fs::path& f) { replace_with(f, "NEW"); },
         "NEW"},
        {"touched a nanosecond later", false, false,
         [](const fs::path& f) {
             // The bytes stay the same and only the time moves, yet this counts as a change: the
             // run's text is set aside and not saved over the package.
             fs::last_write_time(f, fs::last_write_time(f) + std::chrono::nanoseconds(1));
         },
         "old"},
        {"removed", false, false, [](const fs::path& f) { fs::remove(f); }, std::nullopt},
        {"replaced behind its link", true, false,
         [&](const fs::path& f) { replace_with(f, "NEW"); }, "NEW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (test::case_cannot_hold(c.name, {.link = c.through_link})) {
            continue;
        }
        test::remove_tree(folder_);
        fs::create_directories(folder_);
        lines_.clear();
        const fs::path file = c.through_link ? folder_ / "real.csv" : place_.file;
        write(file, "old");
        if (c.through_link) {
            test::make_symlink("real.csv", place_.file);
        }
        // The stamp is taken through the package's path, before any change, as a run takes it when
        // it reads the package.
        const std::optional<package::PackageStamp> listed = package::stamp_package(place_.file);
        ASSERT_TRUE(listed);
        if (!c.while_writing) {
            c.change(file);
        }
        const SaveResult result =
            save_package("new", place_, listed, true, now, sink(), [&](SaveStage stage) {
                // At this stage the new text is complete but has not replaced the package, so the
                // save must look at the package once more after writing. A second visit to this
                // stage would append twice and leave "oldmoremore", which the case would not
                // accept.
                if (c.while_writing && stage == SaveStage::written) {
                    c.change(file);
                }
            });
        EXPECT_FALSE(result.ok());
        // The name is that of the file behind the link, followed by the date and time. Unlike in a
        // backup's name the parts are padded: 9:05:07 becomes 090507.
        const fs::path aside = file.string() + ".moved-20260102-090507";
        EXPECT_EQ(result.set_aside, aside);
        EXPECT_EQ(read(aside), "new");
        // In the case "removed" the package must still be missing: the save does not bring back a
        // file that was deleted.
        EXPECT_EQ(read(file), c.left.value_or("<missing>"));
        // The line names the package by the path the save was given, the link if there is one, but
        // the set-aside text by its place beside the real file.
        EXPECT_EQ(lines_,
                  std::vector<std::string>{"  文件保存失败！数据包 " + place_.file.string() +
                                           " 在处理期间被改动过，已保持原样；处理结果已另存为 " +
                                           aside.string() + "\r\n"});
        EXPECT_EQ(temporaries_in(folder_), std::vector<std::string>{});
        std::vector<std::string> expected = {"items.csv", aside.filename().string()};
        if (c.through_link) {
            expected.push_back("real.csv");
        }
        // A backup made before the change is a copy of the package as it was.
        if (c.while_writing) {
            // A change made before the save gives no backup although the switch is on; one made
            // during writing comes after the backup was copied.
            expected.push_back("items_957备份.csv");
            EXPECT_EQ(read(folder_ / utf8_path("items_957备份.csv")), "old");
        }
        // The first entry is still "items.csv" here, as the list is sorted only below. Erasing
        // after the sort would depend on the names.
        if (!c.left) {
            expected.erase(expected.begin());
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files(), expected);
    }
    // The package unchanged since the stamp is saved over, as ever, and gives the next stamp.
    test::remove_tree(folder_);
    fs::create_directories(folder_);
    write(place_.file, "old");
    const SaveResult saved =
        save_package("new", place_, package::stamp_package(place_.file), false, now, sink());
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(read(place_.file), "new");
    EXPECT_TRUE(save_package("newer", place_, saved->stamp, false, now, sink()).ok());
    EXPECT_EQ(read(place_.file), "newer");
}

// The text set aside takes a name no file has: not a read-only file, nor a symbolic link, which
// it would otherwise write through; and a read-only package changed meanwhile is set aside too.
TEST_F(SavingTest, SetAsideNeverReplacesAFileAndTakesTheNextNumber) {
    const base::LocalTime now{2026, 1, 2, 9, 5, 7};
    const fs::path aside = folder_ / "items.csv.moved-20260102-090507";
    write(place_.file, "old");
    const std::optional<package::PackageStamp> listed = package::stamp_package(place_.file);
    // The append must come after the stamp and before the file turns read-only. The package is
    // then both changed and read-only, and the change decides: the text is set aside, not just
    // refused.
    append(place_.file, "more");
    fs::permissions(place_.file, fs::perms::owner_read);
    // The plain name and the one ending in "-2" are both taken, so the first free name ends in
    // "-3".
    write(aside, "taken");
    fs::permissions(aside, fs::perms::owner_read);
    write(folder_ / "elsewhere.txt", "kept");
    // Without links, another read-only file takes the link's name.
    const bool linked = !test::case_cannot_hold("a link in the way", {.link = true});
    if (linked) {
        // Opening this name for writing would go through the link and overwrite "elsewhere.txt";
        // the check that it still holds "kept" guards against that.
        test::make_symlink("elsewhere.txt", aside.string() + "-2");
    } else {
        write(aside.string() + "-2", "taken");
        fs::permissions(aside.string() + "-2", fs::perms::owner_read);
    }

    // Both saves use the same time and the same outdated stamp, so they compete for the same
    // names: the first takes "-3" and the second, finding that taken too, "-4".
    EXPECT_FALSE(save_package("new", place_, listed, false, now, sink()).ok());
    EXPECT_FALSE(save_package("newer", place_, listed, false, now, sink()).ok());
    EXPECT_EQ(read(place_.file), "oldmore");
    EXPECT_EQ(read(aside), "taken");
    EXPECT_EQ(read(folder_ / "elsewhere.txt"), "kept");
    // The entry in the way must be what it was, a link where links can be made and a plain file
    // elsewhere.
    EXPECT_EQ(test::is_link(aside.string() + "-2"), linked);
    EXPECT_EQ(read(aside.string() + "-3"), "new");
    EXPECT_EQ(read(aside.string() + "-4"), "newer");
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_TRUE(lines_[1].ends_with("处理结果已另存为 " + aside.string() + "-4\r\n")) << lines_[1];
}

// On a full disk the text set aside is whole or not there at all, and the package stays.
TEST_F(SavingTest, FullDiskLeavesNoPartOfTheTextSetAside) {
    PICMOVE_SKIP_WITHOUT(.full_disk = true);
    constexpr std::uint64_t kRoom = 4096;
    for (const base::TemporaryFiles kind :
         {base::TemporaryFiles::unnamed_where_possible, base::TemporaryFiles::named}) {
        // One text is over the limit of 4096 bytes and one is below it, so both outcomes are seen
        // under the same limit.
        for (const std::size_t size : {std::size_t{6000}, std::size_t{200}}) {
            SCOPED_TRACE(std::to_string(size) +
                         (kind == base::TemporaryFiles::named ? " named" : ""));
            test::remove_tree(folder_);
            fs::create_directories(folder_);
            lines_.clear();
            write(place_.file, "old");
            const std::optional<package::PackageStamp> listed = package::stamp_package(place_.file);
            append(place_.file, "more");
            const std::string new_text(size, 'n');
            std::optional<SaveResult> result;
            {
                // The package is written, stamped and changed before the limit begins, so that
                // only the save itself can meet the full disk.
                const FileSizeLimit full(kRoom);
                result.emplace(save_package(new_text, place_, listed, true, {2026, 1, 2, 9, 5, 7},
                                            sink(), {}, kind));
            }
            // Also false when the text was set aside in full, because the package itself did not
            // get it.
            EXPECT_FALSE(result->ok());
            EXPECT_EQ(read(place_.file), "oldmore");
            const bool fits = size < kRoom;
            // No backup is expected although the switch is on: the package had changed before the
            // save began.
            std::vector<std::string> expected = {"items.csv"};
            if (fits) {
                expected.emplace_back("items.csv.moved-20260102-090507");
            }
            EXPECT_EQ(files(), expected);
            if (fits) {
                EXPECT_EQ(read(folder_ / "items.csv.moved-20260102-090507"), new_text);
            }
            ASSERT_EQ(lines_.size(), 1u);
            // Both lines report a failed save; they differ in whether they tell where the text
            // went or that it could not be written there either.
            EXPECT_NE(lines_[0].find(fits ? "处理结果已另存为" : "处理结果也无法另存：无法写入"),
                      std::string::npos)
                << lines_[0];
        }
    }
}

// A kill while the text is set aside leaves the package as the seller changed it, and the text
// beside it whole or not at all; what a kill leaves goes at the next save.
TEST_F(SavingTest, KillWhileSettingAsideLeavesThePackageAndNoPartOfTheText) {
    // Must be the text the child builds for this size, as the file set aside is compared with it
    // below.
    const std::string new_text((3 << 20) + 12345, 'n');
    const fs::path aside = folder_ / "items.csv.moved-20260102-090507";
    struct Case {
        SaveStage stage;
        int occurrence;
        bool aside_expected;
    };
    // Up to the stage "written" the text has no lasting name, so the kill leaves no set-aside
    // file; at "set_aside" it has one and must be whole.
    const Case cases[] = {{SaveStage::part_written, 1, false},
                          {SaveStage::part_written, 3, false},
                          {SaveStage::written, 1, false},
                          {SaveStage::set_aside, 1, true}};
    for (const base::TemporaryFiles kind :
         {base::TemporaryFiles::unnamed_where_possible, base::TemporaryFiles::named}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.stage)) + "/" +
                         std::to_string(c.occurrence) +
                         (kind == base::TemporaryFiles::named ? " named" : ""));
            write(place_.file, "old");
            // The last argument makes the child stamp the package and then append "more", which
            // sends its save down the path that sets the text aside.
            ASSERT_EQ(save_in_child(c.stage, c.occurrence, kind, new_text.size(), true),
                      test::kEndedByKill);
            EXPECT_EQ(read(place_.file), "oldmore");
            EXPECT_EQ(fs::exists(aside), c.aside_expected);
            if (c.aside_expected) {
                EXPECT_TRUE(read(aside) == new_text);
            }
            // Unlike in the test that replaces the package, no stage is excepted here: with
            // unnamed files, no temporary name is left even after the text has been set aside.
            if (kind == base::TemporaryFiles::unnamed_where_possible &&
                test::unnamed_files_available()) {
                EXPECT_EQ(temporaries_in(folder_), std::vector<std::string>{});
            }
            // Without a stamp this save writes over the changed package; only its clearing away of
            // temporary files matters here.
            EXPECT_TRUE(save_package("next", place_, std::nullopt, false, {}, sink()).ok());
            EXPECT_EQ(temporaries_in(folder_), std::vector<std::string>{});
            // The set-aside file goes too. Left in place, it would make the next case, which
            // expects none, find one.
            for (const auto& entry : fs::directory_iterator(folder_)) {
                fs::remove(entry.path());
            }
        }
    }
}

// The text goes as GBK while GBK holds every character of it. A character GBK lacks keeps a
// UTF-16 package UTF-16, with its byte-order mark, and leaves a GBK package GB18030; the log
// says why, and the stamp of the saved file says how its text is stored now.
TEST_F(SavingTest, CharactersGbkLacksKeepTheirPackageWhole) {
    using package::PackageEncoding;
    // GBK has no code for the emoji and some of the signs after it, while GB18030 can hold every
    // Unicode character. The text in memory is therefore GB18030, which for the characters of GBK
    // has the same bytes.
    const std::string lacking = "标题😀♡₩한 abc";
    const std::string held = base::utf16le_to_gb18030(base::utf8_to_utf16le(lacking)).text;
    struct Case {
        const char* name;
        PackageEncoding read_as;
        std::string text;
        std::string file;
        std::vector<std::string> lines;
        PackageEncoding stamped;
    };
    // The first case shows that a UTF-16 package does not stay UTF-16 by itself: once GBK can hold
    // its text it is written as GBK and stamped so. In the last case the file holds GB18030, and
    // the stamp still says gbk.
    const Case cases[] = {
        {"UTF-16 package of GBK characters",
         PackageEncoding::utf16le,
         base::utf8_to_gbk("标题 abc"),
         base::utf8_to_gbk("标题 abc"),
         {"  文件保存成功！\r\n"},
         PackageEncoding::gbk},
        {"UTF-16 package with characters GBK lacks",
         PackageEncoding::utf16le,
         held,
         "\xFF\xFE" + base::utf8_to_utf16le(lacking),
         {"  数据包含有GBK无法表示的字符，按原来的UTF-16编码保存\r\n", "  文件保存成功！\r\n"},
         PackageEncoding::utf16le},
        {"GBK package with characters GBK lacks",
         PackageEncoding::gbk,
         held,
         held,
         {"  数据包含有GBK无法表示的字符，按GB18030编码保存\r\n", "  文件保存成功！\r\n"},
         PackageEncoding::gbk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines_.clear();
        write(place_.file, "old");
        std::optional<package::PackageStamp> listed = package::stamp_package(place_.file);
        ASSERT_TRUE(listed);
        // The file on the disk just holds "old" and tells nothing of UTF-16, so the encoding the
        // package was read in is set by hand. The save chooses its form from this field.
        listed->encoding = c.read_as;
        const SaveResult saved = save_package(c.text, place_, listed, false, {}, sink());
        ASSERT_TRUE(saved.ok());
        EXPECT_TRUE(read(place_.file) == c.file);
        EXPECT_EQ(lines_, c.lines);
        ASSERT_TRUE(saved->stamp);
        EXPECT_EQ(saved->stamp->encoding, c.stamped);
        // Whichever form was written, reading the file back must give the text that was saved, so
        // that the next run starts from the same bytes.
        EXPECT_EQ(package::read_package_text(read(place_.file)).text, c.text);
    }
}

// A run that changed nothing leaves the file as it is, in whatever form it has: no rewrite, no
// backup, and the log says so. A text that differs is written, as ever.
TEST_F(SavingTest, AnUnchangedTextIsNotWrittenAgain) {
    using package::PackageEncoding;
    const std::string gbk = base::utf8_to_gbk("标题,图\r\n");
    const std::string lacking = "标题😀\r\n";
    const std::string held = base::utf16le_to_gb18030(base::utf8_to_utf16le(lacking)).text;
    struct Case {
        const char* name;
        std::string file;
        std::string text;
        PackageEncoding read_as;
    };
    // Each text is what reading its file would give. The second case matters most: a save of this
    // text would turn the file into GBK, but an unchanged text must not bring even that about.
    const Case cases[] = {
        {"GBK package", gbk, gbk, PackageEncoding::gbk},
        {"UTF-16 package of GBK characters", "\xFF\xFE" + base::utf8_to_utf16le("标题,图\r\n"), gbk,
         PackageEncoding::utf16le},
        {"UTF-16 package with characters GBK lacks", "\xFF\xFE" + base::utf8_to_utf16le(lacking),
         held, PackageEncoding::utf16le},
        {"GBK package with characters GBK lacks", held, held, PackageEncoding::gbk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::remove_tree(folder_);
        fs::create_directories(folder_);
        lines_.clear();
        write(place_.file, c.file);
        std::optional<package::PackageStamp> listed = package::stamp_package(place_.file);
        ASSERT_TRUE(listed);
        listed->encoding = c.read_as;
        const SaveResult saved =
            save_package(c.text, place_, listed, true, {2026, 1, 2, 9, 5, 7}, sink());
        ASSERT_TRUE(saved.ok());
        EXPECT_FALSE(saved->backup);
        EXPECT_TRUE(read(place_.file) == c.file);
        // The stamp from before the save still fits, so the file was not replaced by an equal copy
        // either.
        EXPECT_TRUE(package::is_unchanged(*listed, place_.file));
        EXPECT_EQ(files(), std::vector<std::string>{"items.csv"});
        // Nothing was written: no line claims a save.
        EXPECT_EQ(lines_, std::vector<std::string>{"  数据包没有改动，不必重写\r\n"});
        ASSERT_TRUE(saved->stamp);
        // The new stamp keeps the encoding the file really has, so a later save that does write
        // still knows that the package is UTF-16.
        EXPECT_EQ(saved->stamp->encoding, c.read_as);

        // One more character is enough for a real save, with the backup that the first call did
        // not make, although the stamp now comes from that call.
        lines_.clear();
        EXPECT_TRUE(
            save_package(c.text + "x", place_, saved->stamp, true, {2026, 1, 2, 9, 5, 7}, sink())
                .ok());
        EXPECT_FALSE(package::is_unchanged(*listed, place_.file));
        EXPECT_EQ(files(), (std::vector<std::string>{"items.csv", "items_957备份.csv"}));
        // Only the last line is compared, because texts with characters GBK lacks get a line about
        // their encoding before it.
        EXPECT_EQ(lines_.back(), "  文件保存成功！\r\n");
    }
}

// The run's end and a stop answered "是" over a package their run did not change: the sequence
// ends in the line that nothing needed rewriting, and claims no save.
TEST_F(SavingTest, SequencesThatWriteNothingClaimNoSave) {
    const std::string text = "title,description\r\n\"x\",\"<p>shop</p>\"\r\n";
    struct Case {
        const char* name;
        std::function<SaveResult(PackageText&)> save;
        std::string saving_line;
    };
    const Case cases[] = {
        {"run end",
         [&](PackageText& package) {
             // The numbers turn up in the log line in this order: 2 threads, 0 pictures done, 1
             // failed.
             return save_at_run_end(package, {}, {2, 0, 1}, place_, std::nullopt, sink());
         },
         "  线程：2 处理完成！成功： 0 失败：1 正在保存文件...\r\n"},
        {"stop",
         [&](PackageText& package) {
             // Here they are the total, 3 pictures, and the number dealt with, 0.
             return save_at_stop(package, {}, {3, 0}, place_, std::nullopt, sink());
         },
         "  中途停止，总数：3张，已处理0张，下次可以选择该文接继续处理，已处理地址将不会再列出！ "
         "正在保存文件...\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lines_.clear();
        // The file holds exactly the package's text. No stamp is passed to the save, so the lack
        // of a change has to be found without one.
        write(place_.file, text);
        PackageText package(text);
        EXPECT_TRUE(c.save(package).ok());
        EXPECT_EQ(lines_,
                  (std::vector<std::string>{c.saving_line, "  数据包没有改动，不必重写\r\n"}));

        lines_.clear();
        // One cell turns from "x" into "y", so the same sequence must now write and claim the
        // save. Without this half, a sequence that never writes would pass.
        ASSERT_TRUE(package.rewrite_row("\"x", "y"));
        EXPECT_TRUE(c.save(package).ok());
        EXPECT_EQ(lines_, (std::vector<std::string>{c.saving_line, "  文件保存成功！\r\n"}));
    }
}

// Temporary files of earlier versions of the program beside the same package go too; those of
// other packages stay.
TEST_F(SavingTest, SavingRemovesOnlyTemporaryFilesOfThisPackage) {
    write(place_.file, "old");
    // The name is the package's whole file name followed by ".saving-". The next two files each
    // miss one half of that: one belongs to another package, the other ends in ".saved".
    write(folder_ / "items.csv.saving-123456", std::string(1000, 'x'));
    write(folder_ / "other.csv.saving-1", "y");
    write(folder_ / "items.csv.saved", "z");
    EXPECT_TRUE(save_package("new", place_, std::nullopt, false, {}, sink()).ok());
    EXPECT_EQ(files(),
              (std::vector<std::string>{"items.csv", "items.csv.saved", "other.csv.saving-1"}));
}

// The first and third rows hold the same encoded cell, so decoding counts two distinct cells for
// three rows. Saving must encode both of the alike ones again, not just the first it meets.
TEST_F(SavingTest, Tmall536PackageWithTwoAlikeCellsIsSavedAsItWasRead) {
    const auto cell = [](int n) {
        return base::base64_encode("<p>描述 " + std::to_string(n) + "</p><img src=\"http://x/" +
                                   std::string(300, 'p') + ".jpg\">");
    };
    const std::string file = "\"标题\"\t\"描述\"\r\n\"a\"\t" + cell(1) + "\t\"1\"\r\n\"b\"\t" +
                             cell(2) + "\t\"2\"\r\n\"c\"\t" + cell(1) + "\t\"3\"\r\n";
    // The cells are base64 and thus plain ASCII, so this conversion changes only the text around
    // them; the descriptions inside stay UTF-8.
    write(place_.file, base::utf8_to_gbk(file));
    std::string listed = package::package_text_from_bytes(read(place_.file));
    EXPECT_EQ(package::decode_tmall536_cells(listed, [](std::string_view) {}).distinct_cells, 2);
    // Makes sure that the cells were really decoded, and into GBK like the rest of the text. If
    // decoding did nothing, the comparison at the end would prove nothing.
    ASSERT_NE(listed.find(base::utf8_to_gbk("<p>描述 2</p>")), std::string::npos);

    PackageText package(listed);
    SaveSwitches switches;
    switches.tmall536 = true;
    EXPECT_TRUE(save_at_run_end(package, switches, {1, 0, 0}, place_, std::nullopt, sink()).ok());
    EXPECT_EQ(read(place_.file), base::utf8_to_gbk(file));
}

// The file gets the encoded cells while the text kept for the next run stays decoded: a retry after
// a stop still rewrites the addresses inside the cells, and its save encodes them.
TEST_F(SavingTest, Tmall536CellsStayDecodedForTheNextRun) {
    const std::string address = "http://x/" + std::string(300, 'p') + ".jpg";
    const auto cell = [&](const std::string& src) {
        return base::base64_encode("<p>描述</p><img src=\"" + src + "\">");
    };
    // The bytes expected in the file when the encoded cell holds the given address; used for the
    // state before and after the rewrite.
    const auto file_of = [&](const std::string& src) {
        return base::utf8_to_gbk("\"a\"\t" + cell(src) + "\t\"1\"\r\n");
    };
    std::string decoded = file_of(address);
    package::decode_tmall536_cells(decoded, [](std::string_view) {});
    SaveSwitches switches;
    switches.tmall536 = true;

    PackageText package(decoded);
    // There is no package file yet, so this save creates it, with the cell encoded.
    EXPECT_TRUE(save_at_stop(package, switches, {1, 0}, place_, std::nullopt, sink()).ok());
    EXPECT_EQ(read(place_.file), file_of(address));
    // Encoding must work on a copy. If it changed the package's own text, the address would be
    // hidden in base64 and the rewrite below would not find it.
    EXPECT_EQ(package.text(), decoded);

    package.rewrite_row("\"" + address, "FILE:///shop/a.jpg");
    EXPECT_TRUE(save_at_run_end(package, switches, {1, 1, 0}, place_, std::nullopt, sink()).ok());
    // The address was changed inside the decoded cell, and the second save encoded the cell afresh
    // with the new address in it.
    EXPECT_EQ(read(place_.file), file_of("FILE:///shop/a.jpg"));
    EXPECT_NE(package.text().find("FILE:///shop/a.jpg"), std::string::npos);
}

// Runs both sequences on the same decoded text with the same switches, to show what they share and
// where they differ: both encode the cells again, but only the run's end removes hyperlinks.
TEST_F(SavingTest, RunEndAndStopSequences) {
    const std::string description = "<p>" + std::string(300, 'd') + "</p>";
    const std::string cell = base::base64_encode(description);
    // Read from a UTF-16 file with byte-order mark; written back as GBK without it.
    const std::string read_text = package::package_text_from_bytes(
        "\xFF\xFE" +
        base::utf8_to_utf16le("\"好\"\t" + cell + "\t\"<a href=\"\"x\"\">l</a>\"\r\n"));
    // Decoding works in place, so it is done on a copy; the text as it was read is needed below as
    // the expected file.
    std::string decoded = read_text;
    package::decode_tmall536_cells(decoded, [](std::string_view) {});

    SaveSwitches switches;
    switches.tmall536 = true;
    switches.cleanup.hyperlinks = config::LinkHandling::remove;

    PackageText stopped(decoded);
    const SaveResult at_stop =
        save_at_stop(stopped, switches, {12, 5}, place_, std::nullopt, sink());
    EXPECT_TRUE(at_stop.ok());
    // The link is still there although the switch asks for its removal: a stop leaves the clean-up
    // to the run that finishes the package. The file is GBK now, without the byte-order mark.
    EXPECT_EQ(read(place_.file), read_text);
    EXPECT_EQ(
        lines_,
        (std::vector<std::string>{
            "  图片处理中止，正在进行助理5.36数据包加密处理（可能需要较长时间）……\r\n",
            "  加密处理完毕……\r\n",
            "  "
            "中途停止，总数：12张，已处理5张，下次可以选择该文接继续处理，已处理地址将不会再列出！"
            " 正在保存文件...\r\n",
            "  文件保存成功！\r\n"}));

    // Without this, the four lines of the stop would stand before those of the run's end.
    lines_.clear();
    // Starts again from the decoded text, which still has its link, and not from the package that
    // was stopped.
    PackageText completed(decoded);
    const SaveResult at_end =
        save_at_run_end(completed, switches, {3, 10, 2}, place_, std::nullopt, sink());
    EXPECT_TRUE(at_end.ok());
    // Of the third cell only the link's text is left: the tag with its doubled quotes goes, and
    // the quotes around the cell stay. The encoded cell is the same as before, as its description
    // holds no link.
    EXPECT_EQ(read(place_.file), base::utf8_to_gbk("\"好\"\t" + cell + "\t\"l\"\r\n"));
    // The order of the lines is part of the check: hyperlinks are dealt with while the
    // descriptions are still readable, then the cells are encoded, and only then come the counts
    // and the save.
    EXPECT_EQ(
        lines_,
        (std::vector<std::string>{
            "  根据设置，正在进行描述超链接处理……\r\n", "  描述超链接处理完毕\r\n",
            "  图片处理完成，正在进行助理5.36数据包加密处理（可能需要较长时间）……\r\n",
            "  加密处理完毕……\r\n", "  线程：3 处理完成！成功： 10 失败：2 正在保存文件...\r\n",
            "  文件保存成功！\r\n"}));
}

}  // namespace
}  // namespace picmove::engine
