// The ledger's bad days: files it must not use, a corrupt file (also one that another program
// holds or finds corrupt at the same time), another program holding the file and a full disk. Each
// fails the one operation with a reason and keeps what the file held.

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ledger/upload_ledger.h"
#include "ledger_test_helpers.h"
#include "support/system/file_kinds.h"
#include "support/system/file_size_limit.h"
#include "support/system/platform.h"
#include "support/test_folder.h"

namespace picmove::ledger {
namespace {

namespace fs = std::filesystem;

using test::entry;
using test::key;
using test::RawConnection;

// A ledger file with one entry, closed again.
void make_ledger(const fs::path& file) {
    Result<UploadLedger> ledger = UploadLedger::open(file);
    ASSERT_TRUE(ledger.ok()) << ledger.reason();
    ASSERT_TRUE(ledger->record(entry(key(), "https://127.0.0.1/img/kept.jpg")).ok());
}

TEST(LedgerFailureTest, RefusesAFileItMustNotUseAndLeavesItAsItWas) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // makes what lies at the ledger's path
        const char* reason;                         // a part of the failure's reason
        bool needs_root = false;                    // only root may give a file away
        picmove::test::CaseNeeds needs = {};
    };
    const Case cases[] = {
        {"readable by others",
         [](const fs::path& file) {
             make_ledger(file);
             fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read);
         },
         "别的用户也能读取",
         false,
         {.permission_bits = true}},
        {"owned by another user",
         [](const fs::path& file) {
             make_ledger(file);
             picmove::test::give_to_another_user(file);
         },
         "属于别的用户",
         true,
         {.permission_bits = true}},
        {"a symbolic link",
         [](const fs::path& file) {
             make_ledger(file.parent_path() / "elsewhere.sqlite");
             picmove::test::make_symlink("elsewhere.sqlite", file);
         },
         "不是普通文件",
         false,
         {.link = true}},
        {"a folder", [](const fs::path& file) { fs::create_directory(file); }, "不是普通文件"},
        {"in a folder that is a file",
         [](const fs::path& file) {
             fs::remove(file.parent_path());
             test::write_bytes(file.parent_path(), "a file");
         },
         "无法建立上传记录的文件夹"},
        {"of a later version",
         [](const fs::path& file) {
             {
                 RawConnection raw(file);
                 ASSERT_EQ(raw.run("CREATE TABLE uploads (address TEXT);"
                                   "INSERT INTO uploads VALUES ('https://127.0.0.1/img/new.jpg');"
                                   "PRAGMA user_version = 7;"),
                           SQLITE_OK);
             }
             fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
         },
         "版本 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (picmove::test::case_cannot_hold(c.name, c.needs) ||
            (c.needs_root && !picmove::test::running_as_root())) {
            continue;
        }
        const picmove::test::TestFolder folder;
        fs::create_directory(folder / "data");
        const fs::path file = folder / "data" / "uploads.sqlite";
        c.make(file);
        const std::string before = test::file_bytes(file);
        const Result<UploadLedger> ledger = UploadLedger::open(file);
        ASSERT_FALSE(ledger.ok());
        EXPECT_NE(ledger.reason().find(c.reason), std::string::npos) << ledger.reason();
        EXPECT_EQ(test::file_bytes(file), before);
        std::size_t left = 0;
        for (const auto& item : fs::recursive_directory_iterator(folder.path())) {
            left += item.path().filename().string().find("uploads.sqlite") == 0 ? 1 : 0;
        }
        EXPECT_LE(left, 1u) << "nothing is set aside or added beside the ledger";
    }
}

// Root writes any file and folder: these are tried where permissions stop the user.
TEST(LedgerFailureTest, AReadOnlyFileOrFolderFailsOpeningWithAReason) {
    if (picmove::test::running_as_root()) {
        GTEST_SKIP() << "root may write a read-only file";
    }
    struct Case {
        const char* name;
        fs::perms file;
        fs::perms folder;
        const char* reason;
        picmove::test::CaseNeeds needs = {};
    };
    constexpr fs::perms kReadWrite = fs::perms::owner_read | fs::perms::owner_write;
    const Case cases[] = {
        {"a read-only file", fs::perms::owner_read, fs::perms::owner_all, "不能写入"},
        // Windows keeps no write permission of a folder.
        {"a read-only folder",
         kReadWrite,
         fs::perms::owner_read | fs::perms::owner_exec,
         "文件夹",
         {.permission_bits = true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (picmove::test::case_cannot_hold(c.name, c.needs)) {
            continue;
        }
        const picmove::test::TestFolder folder;
        fs::create_directory(folder / "data");
        const fs::path file = folder / "data" / "uploads.sqlite";
        make_ledger(file);
        fs::permissions(file, c.file);
        fs::permissions(folder / "data", c.folder);
        const std::string before = test::file_bytes(file);
        const Result<UploadLedger> ledger = UploadLedger::open(file);
        fs::permissions(folder / "data", fs::perms::owner_all);
        ASSERT_FALSE(ledger.ok());
        EXPECT_NE(ledger.reason().find(c.reason), std::string::npos) << ledger.reason();
        EXPECT_EQ(test::file_bytes(file), before);
    }
}

// A ledger of many entries whose pages after the first are overwritten: its header still reads.
std::string damaged_ledger() {
    const picmove::test::TestFolder scratch("damaged-ledger");
    const fs::path file = scratch / "uploads.sqlite";
    {
        Result<UploadLedger> ledger = UploadLedger::open(file);
        EXPECT_TRUE(ledger.ok());
        for (int i = 0; ledger.ok() && i < 60; ++i) {
            EXPECT_TRUE(ledger
                            ->record(entry(key(std::to_string(i)), "https://127.0.0.1/img/" +
                                                                       std::string(500, 'p') +
                                                                       std::to_string(i)))
                            .ok());
        }
    }
    std::string bytes = test::file_bytes(file);
    EXPECT_GT(bytes.size(), 3 * 4096u);
    bytes.replace(4096, 2 * 4096, 2 * 4096, '\xA5');
    return bytes;
}

TEST(LedgerFailureTest, ACorruptFileIsSetAsideWholeAndAFreshOneMade) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", std::string(4096, '\xA5')},
        {"a header and garbage", std::string("SQLite format 3\0", 16) + std::string(4080, '\x01')},
        {"a text", "not a database at all\n"},
        {"a ledger with damaged pages", damaged_ledger()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const picmove::test::TestFolder folder;
        const fs::path file = folder / "uploads.sqlite";
        test::write_bytes(file, c.bytes);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);

        Result<UploadLedger> ledger = UploadLedger::open(file);
        ASSERT_TRUE(ledger.ok()) << ledger.reason();
        ASSERT_TRUE(ledger->set_aside().has_value());
        const fs::path aside = *ledger->set_aside();
        EXPECT_EQ(aside.parent_path(), file.parent_path());
        EXPECT_TRUE(std::regex_match(aside.filename().string(),
                                     std::regex(R"(uploads\.sqlite\.corrupt-\d{8}-\d{6})")))
            << aside;
        EXPECT_EQ(test::file_bytes(aside), c.bytes);

        const Result<std::vector<ListedUpload>> fresh =
            ledger->entries(key().account, std::nullopt);
        ASSERT_TRUE(fresh.ok()) << fresh.reason();
        EXPECT_TRUE(fresh->empty());
        ASSERT_TRUE(ledger->record(entry(key(), "https://127.0.0.1/img/fresh.jpg")).ok());
        const Result<std::optional<UploadEntry>> found = ledger->find(key());
        ASSERT_TRUE(found.ok());
        EXPECT_TRUE(found->has_value());
    }
}

// The files set aside beside the ledger.
std::size_t set_aside_files(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& item : fs::directory_iterator(folder)) {
        count += item.path().filename().string().starts_with("uploads.sqlite.corrupt-") ? 1 : 0;
    }
    return count;
}

// The window keeps its ledger open while picmove-cli opens the same file. A file gone corrupt
// under the window's connection is not moved from under it: the second opener fails with the
// reason and leaves it where it is; once the window has closed it, the next opener sets it aside.
TEST(LedgerFailureTest, ACorruptFileAnotherOpenerHoldsStaysWhereItIs) {
    const picmove::test::TestFolder folder;
    const fs::path file = folder / "uploads.sqlite";
    const std::string garbage(4096, '\xA5');
    {
        Result<UploadLedger> window = UploadLedger::open(file);
        ASSERT_TRUE(window.ok()) << window.reason();
        test::write_bytes(file, garbage);

        const Result<UploadLedger> cli = UploadLedger::open(file, std::chrono::milliseconds(50));
        ASSERT_FALSE(cli.ok());
        EXPECT_NE(cli.reason().find("另一个程序"), std::string::npos) << cli.reason();
        EXPECT_EQ(cli.failure().code, std::errc::device_or_resource_busy);
        EXPECT_EQ(test::file_bytes(file), garbage);
        EXPECT_EQ(set_aside_files(folder.path()), 0u);
    }
    Result<UploadLedger> next = UploadLedger::open(file);
    ASSERT_TRUE(next.ok()) << next.reason();
    EXPECT_TRUE(next->set_aside().has_value());
    EXPECT_EQ(set_aside_files(folder.path()), 1u);
}

// Two programs that find the same file corrupt at once: one sets it aside and makes a fresh one,
// the other finds the fresh one sound when its turn comes and takes it instead of setting it
// aside too. Both then keep their entries in the one fresh file.
TEST(LedgerFailureTest, TwoOpenersOfACorruptFileSetItAsideOnceAndShareTheFreshOne) {
    PICMOVE_SKIP_ON_WINDOWS(
        "under Wine 8 two openers of a corrupt ledger at once were seen never to return, in about "
        "one run of the whole suite in three and never alone; until its cause is found this case "
        "holds on Linux only");
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const picmove::test::TestFolder folder;
        const fs::path file = folder / "uploads.sqlite";
        test::write_bytes(file, std::string(4096, '\xA5'));
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        std::optional<Result<UploadLedger>> opened[2];
        std::latch start(2);
        {
            std::jthread first([&] {
                start.arrive_and_wait();
                opened[0].emplace(UploadLedger::open(file));
            });
            std::jthread second([&] {
                start.arrive_and_wait();
                opened[1].emplace(UploadLedger::open(file));
            });
        }
        for (const auto& ledger : opened) {
            ASSERT_TRUE(ledger->ok()) << ledger->reason();
        }
        EXPECT_NE((*opened[0])->set_aside().has_value(), (*opened[1])->set_aside().has_value());
        EXPECT_EQ(set_aside_files(folder.path()), 1u);
        ASSERT_TRUE((*opened[0])->record(entry(key(), "https://127.0.0.1/img/first.jpg")).ok());
        const Result<std::optional<UploadEntry>> found = (*opened[1])->find(key());
        ASSERT_TRUE(found.ok()) << found.reason();
        EXPECT_TRUE(found->has_value());
    }
}

TEST(LedgerFailureTest, AFileHeldPastTheTimeoutFailsTheWriteWithAReason) {
    const picmove::test::TestFolder folder;
    const fs::path file = folder / "uploads.sqlite";
    make_ledger(file);
    RawConnection other(file);
    ASSERT_EQ(other.run("BEGIN EXCLUSIVE; DELETE FROM uploads;"), SQLITE_OK);

    Result<UploadLedger> ledger = UploadLedger::open(file, std::chrono::milliseconds(50));
    ASSERT_TRUE(ledger.ok()) << ledger.reason();
    const UploadEntry waiting = entry(key("ee"), "https://127.0.0.1/img/waiting.jpg");
    for (const Result<>& written :
         {ledger->record(waiting), ledger->forget(key(), "https://127.0.0.1/img/kept.jpg"),
          ledger->forget_folder(key().account, key().upload_host, key().folder_id),
          ledger->forget_address(key().account, "https://127.0.0.1/img/kept.jpg")}) {
        ASSERT_FALSE(written.ok());
        EXPECT_NE(written.reason().find("占用"), std::string::npos) << written.reason();
        EXPECT_EQ(written.failure().code, std::errc::device_or_resource_busy);
    }
    const Result<std::optional<UploadEntry>> kept = ledger->find(key());
    ASSERT_TRUE(kept.ok()) << kept.reason();
    EXPECT_TRUE(kept->has_value());

    ASSERT_EQ(other.run("ROLLBACK"), SQLITE_OK);
    ASSERT_TRUE(ledger->record(waiting).ok());
}

TEST(LedgerFailureTest, AFullDiskFailsTheWriteAndKeepsTheEarlierEntries) {
    PICMOVE_SKIP_WITHOUT(.full_disk = true);
    const picmove::test::TestFolder folder;
    const fs::path file = folder / "uploads.sqlite";
    fs::path log = file;
    log += "-wal";
    const std::string long_address = "https://127.0.0.1/img/" + std::string(2000, 'x');
    std::vector<UploadKey> recorded;
    {
        Result<UploadLedger> ledger = UploadLedger::open(file);
        ASSERT_TRUE(ledger.ok()) << ledger.reason();
        ASSERT_TRUE(ledger->record(entry(key("first"), long_address + "first")).ok());
        recorded.push_back(key("first"));
        const picmove::test::FileSizeLimit full(std::max(fs::file_size(file), fs::file_size(log)) +
                                                64 * 1024);
        std::optional<Failure> failed;
        for (int i = 0; i < 1000 && !failed; ++i) {
            const UploadKey k = key(std::to_string(i));
            const Result<> written = ledger->record(entry(k, long_address + std::to_string(i)));
            if (written.ok()) {
                recorded.push_back(k);
            } else {
                failed = written.failure();
                EXPECT_EQ(ledger->find(k)->has_value(), false);
            }
        }
        ASSERT_TRUE(failed.has_value()) << "the disk never filled";
        EXPECT_FALSE(failed->reason.empty());
        for (const UploadKey& k : recorded) {
            const Result<std::optional<UploadEntry>> kept = ledger->find(k);
            ASSERT_TRUE(kept.ok()) << kept.reason();
            EXPECT_TRUE(kept->has_value()) << k.md5;
        }
    }
    Result<UploadLedger> reopened = UploadLedger::open(file);
    ASSERT_TRUE(reopened.ok()) << reopened.reason();
    const Result<std::vector<ListedUpload>> listed = reopened->entries(key().account, std::nullopt);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed->size(), recorded.size());
}

}  // namespace
}  // namespace picmove::ledger
