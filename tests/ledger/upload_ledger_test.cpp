// The upload ledger on a real file: what it finds, replaces, forgets and lists, how its file is
// kept, and two connections at once.

#include "ledger/upload_ledger.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ledger/ledger_schema.h"
#include "ledger_test_helpers.h"
#include "support/system/file_kinds.h"
#include "support/test_folder.h"

namespace picmove::ledger {
namespace {

using test::account;
using test::entry;
using test::key;
using test::RawConnection;

// Drives UploadLedger through real files: entries are recorded, looked up, listed and forgotten,
// then the file itself and its sharing between connections are examined. This helper turns a
// failed lookup into a test failure and returns nothing for it, so callers can compare its result
// directly with an entry or with nullopt. Most tests open a ledger in a fresh folder and share the
// default key from the helpers, changing one part at a time. The later tests open the same file
// twice to stand for two programs, and use a RawConnection where the ledger offers no call for
// what they need.
std::optional<UploadEntry> found(UploadLedger& ledger, const UploadKey& key) {
    Result<std::optional<UploadEntry>> result = ledger.find(key);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.reason());
    return result.ok() ? *result : std::nullopt;
}

// Every part of the key counts: an upload made in another way is another upload.
TEST(UploadLedgerTest, FindsAnEntryOnlyByItsWholeKey) {
    const picmove::test::TestFolder folder;
    // The "data" folder does not exist yet, so opening the ledger has to create it.
    Result<UploadLedger> ledger = UploadLedger::open(folder / "data" / "uploads.sqlite");
    ASSERT_TRUE(ledger.ok()) << ledger.reason();
    const UploadEntry stored{key(), "77001", "https://127.0.0.1/imgextra/i1/1/a.jpg",
                             ProtectionCheck::could_not_check, 1798761600};
    ASSERT_TRUE(ledger->record(stored).ok());
    EXPECT_EQ(found(*ledger, key()), stored);

    struct Case {
        const char* differs;
        std::function<void(UploadKey&)> change;
    };
    // One case for each field of UploadKey, and each changes that field alone: the size goes from
    // 48213 to 48214, the folder from 42 to 43. A field added to the key needs a case here, or a
    // lookup that ignores it would pass.
    const Case cases[] = {
        {"account", [](UploadKey& k) { k.account = account("2200000002"); }},
        {"upload host", [](UploadKey& k) { k.upload_host = "127.0.0.1:8443"; }},
        {"folder", [](UploadKey& k) { k.folder_id = "43"; }},
        {"md5", [](UploadKey& k) { k.md5[0] = '1'; }},
        {"size", [](UploadKey& k) { k.size += 1; }},
        {"width", [](UploadKey& k) { k.width = "750"; }},
        {"public flag", [](UploadKey& k) { k.is_public = false; }},
        {"watermark flag", [](UploadKey& k) { k.watermark = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.differs);
        UploadKey other = key();
        c.change(other);
        EXPECT_EQ(found(*ledger, other), std::nullopt);
        // Recorded under its own key, it stands beside the first entry and leaves it alone.
        UploadEntry second = stored;
        second.key = other;
        // Gives the second entry an address of its own, such as a.jpg?width, so a lookup that
        // returned the wrong entry would show in the comparison.
        second.address += "?" + std::string(c.differs);
        ASSERT_TRUE(ledger->record(second).ok());
        EXPECT_EQ(found(*ledger, other), second);
        EXPECT_EQ(found(*ledger, key()), stored);
        // Forgetting the second entry must leave the first, and it puts the ledger back to one
        // entry before the next case.
        ASSERT_TRUE(ledger->forget(other, second.address).ok());
        EXPECT_EQ(found(*ledger, other), std::nullopt);
        EXPECT_EQ(found(*ledger, key()), stored);
    }
}

// The same upload recorded again (its check settled) replaces its entry; another upload of the
// same picture made the same way, as by a run that uploads anyway, stands beside it, and the
// newest is the one found.
TEST(UploadLedgerTest, ARecordOfTheSameUploadReplacesItAndAnotherStandsBeside) {
    const picmove::test::TestFolder folder;
    Result<UploadLedger> ledger = UploadLedger::open(folder / "uploads.sqlite");
    ASSERT_TRUE(ledger.ok()) << ledger.reason();
    const auto listed = [&] {
        Result<std::vector<ListedUpload>> entries = ledger->entries(key().account, std::nullopt);
        EXPECT_TRUE(entries.ok());
        return entries.ok() ? entries->size() : 0u;
    };
    const std::string first_address = "https://127.0.0.1/first.jpg";
    std::int64_t time = 1798761600;
    UploadEntry first{key(), "id1", first_address, ProtectionCheck::not_checked, time};
    // The first pass inserts and the next two replace, with times 1798761601 to 1798761603. The
    // last pass goes from passed to could_not_check, so the newest record wins even over a settled
    // outcome.
    for (ProtectionCheck check : {ProtectionCheck::not_checked, ProtectionCheck::passed,
                                  ProtectionCheck::could_not_check}) {
        first = UploadEntry{key(), "id1", first_address, check, ++time};
        ASSERT_TRUE(ledger->record(first).ok());
        EXPECT_EQ(found(*ledger, key()), first);
    }
    EXPECT_EQ(listed(), 1u);

    // Carries the same time as the last record of first, 1798761603, so time cannot decide between
    // them and the order of recording has to.
    const UploadEntry second{key(), "id2", "https://127.0.0.1/second.jpg",
                             ProtectionCheck::not_checked, time};
    ASSERT_TRUE(ledger->record(second).ok());
    EXPECT_EQ(listed(), 2u);
    EXPECT_EQ(found(*ledger, key()), second) << "the later of two at the same second";
    // The time stays equal to that of second. If the replacement counted as a fresh insertion,
    // first would become the later of the two and be found instead.
    first.check = ProtectionCheck::passed;
    ASSERT_TRUE(ledger->record(first).ok());
    EXPECT_EQ(found(*ledger, key()), second) << "an entry settled keeps its place";
    EXPECT_EQ(listed(), 2u);
    // The key alone names both entries here, so the address picks the one to remove. The older
    // entry must then be found again.
    ASSERT_TRUE(ledger->forget(key(), second.address).ok());
    EXPECT_EQ(found(*ledger, key()), first);
    ASSERT_TRUE(ledger->forget(key(), first.address).ok());
    EXPECT_EQ(found(*ledger, key()), std::nullopt);
}

TEST(UploadLedgerTest, ListsAndForgetsByAccountFolderAndAddress) {
    const picmove::test::TestFolder folder;
    Result<UploadLedger> ledger = UploadLedger::open(folder / "uploads.sqlite");
    ASSERT_TRUE(ledger.ok()) << ledger.reason();
    UploadKey other_shop = key("aa", "42");
    other_shop.account = account("2200000002");
    UploadKey other_host = key("bb", "42");
    other_host.upload_host = "127.0.0.1:8443";
    // Recorded out of time order, so a listing in insertion order would fail. The address a1.jpg
    // appears three times, in folders 42 and 7 of one account and once in another account, and
    // folder 42 is used on two upload hosts. The calls to forget below depend on these overlaps.
    const std::vector<UploadEntry> stored = {
        entry(key("c3", "42"), "https://127.0.0.1/img/c3.jpg", 30),
        entry(key("a1", "42"), "https://127.0.0.1/img/a1.jpg", 10),
        entry(key("b2", "7"), "https://127.0.0.1/img/b2.jpg", 20),
        entry(key("d4", "7"), "https://127.0.0.1/img/a1.jpg", 40),
        entry(other_shop, "https://127.0.0.1/img/a1.jpg", 5),
        entry(other_host, "https://127.0.0.1/img/h1.jpg", 6),
    };
    for (const UploadEntry& e : stored) {
        ASSERT_TRUE(ledger->record(e).ok());
    }
    const AccountHash seller = key().account;
    const auto listing = [&](const std::optional<std::string>& folder_id) {
        Result<std::vector<ListedUpload>> listed = ledger->entries(seller, folder_id);
        EXPECT_TRUE(listed.ok());
        return listed.ok() ? *listed : std::vector<ListedUpload>();
    };
    // Oldest first, over both hosts and both folders. The entry at time 5 belongs to the other
    // account and is absent.
    EXPECT_EQ(listing(std::nullopt),
              (std::vector<ListedUpload>{{6, "42", "https://127.0.0.1/img/h1.jpg", 48213},
                                         {10, "42", "https://127.0.0.1/img/a1.jpg", 48213},
                                         {20, "7", "https://127.0.0.1/img/b2.jpg", 48213},
                                         {30, "42", "https://127.0.0.1/img/c3.jpg", 48213},
                                         {40, "7", "https://127.0.0.1/img/a1.jpg", 48213}}));
    EXPECT_EQ(listing("7"),
              (std::vector<ListedUpload>{{20, "7", "https://127.0.0.1/img/b2.jpg", 48213},
                                         {40, "7", "https://127.0.0.1/img/a1.jpg", 48213}}));
    EXPECT_TRUE(listing("no such folder").empty());

    // Takes no folder, so the entries at times 10 and 40 both go, although they lie in folders 42
    // and 7.
    ASSERT_TRUE(ledger->forget_address(seller, "https://127.0.0.1/img/a1.jpg").ok());
    EXPECT_EQ(listing(std::nullopt),
              (std::vector<ListedUpload>{{6, "42", "https://127.0.0.1/img/h1.jpg", 48213},
                                         {20, "7", "https://127.0.0.1/img/b2.jpg", 48213},
                                         {30, "42", "https://127.0.0.1/img/c3.jpg", 48213}}));
    EXPECT_TRUE(found(*ledger, other_shop).has_value()) << "another shop keeps its entries";

    ASSERT_TRUE(ledger->forget_folder(seller, "stream-upload.taobao.com", "42").ok());
    EXPECT_EQ(listing(std::nullopt),
              (std::vector<ListedUpload>{{6, "42", "https://127.0.0.1/img/h1.jpg", 48213},
                                         {20, "7", "https://127.0.0.1/img/b2.jpg", 48213}}));
    EXPECT_TRUE(found(*ledger, other_shop).has_value());
}

// The file keeps its entries for the next run, is the user's alone from its first byte, and holds
// the account's digest, never the cookie.
TEST(UploadLedgerTest, KeepsItsEntriesInAPrivateWalFileWithoutTheCookie) {
    const picmove::test::TestFolder folder;
    const std::filesystem::path file = folder / "picmove" / "uploads.sqlite";
    // A distinctive text, so that searching the raw bytes of the files for it gives a clear
    // answer.
    const std::string cookie = "cookie-value-2200000099";
    UploadKey k = key();
    k.account = account(cookie);
    const UploadEntry stored = entry(k, "https://127.0.0.1/kept.jpg");
    {
        Result<UploadLedger> ledger = UploadLedger::open(file);
        ASSERT_TRUE(ledger.ok()) << ledger.reason();
        EXPECT_FALSE(ledger->set_aside().has_value());
        ASSERT_TRUE(ledger->record(stored).ok());
        // Checked while the ledger is open, because SQLite normally removes the -wal and -shm
        // files when the last connection closes.
        for (const char* ending : {"", "-wal", "-shm"}) {
            SCOPED_TRACE(ending);
            std::filesystem::path part = file;
            part += ending;
            ASSERT_TRUE(std::filesystem::exists(part));
            // The bits are compared only where the platform reports them. They must be exactly
            // read and write for the owner, on the log and index as well as the main file, since
            // recent rows may sit in the log.
            if (const auto bits = picmove::test::permission_bits(part)) {
                EXPECT_EQ(*bits,
                          std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
            }
            EXPECT_EQ(test::file_bytes(part).find(cookie), std::string::npos);
        }
        // A new row stays in the write-ahead log until a checkpoint copies it into the main file,
        // so the digest may be in either one.
        std::filesystem::path log = file;
        log += "-wal";
        EXPECT_TRUE(test::file_bytes(file).find(k.account.hex()) != std::string::npos ||
                    test::file_bytes(log).find(k.account.hex()) != std::string::npos)
            << "the digest stands for the account";
    }
    // Looked at again after closing, when SQLite has normally moved the log's content into the
    // main file.
    EXPECT_EQ(test::file_bytes(file).find(cookie), std::string::npos);
    RawConnection raw(file);
    // Write-ahead mode is stored in the file itself, so a plain connection that sets nothing still
    // reports it.
    EXPECT_EQ(raw.first("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.first("PRAGMA user_version"), std::to_string(kLedgerVersion));
    Result<UploadLedger> again = UploadLedger::open(file);
    ASSERT_TRUE(again.ok()) << again.reason();
    EXPECT_EQ(found(*again, k), stored);
}

// The window and picmove-cli at once: each writes while the other reads and writes.
TEST(UploadLedgerTest, TwoLedgersOnOneFileWriteAndReadAtOnce) {
    const picmove::test::TestFolder folder;
    const std::filesystem::path file = folder / "uploads.sqlite";
    Result<UploadLedger> first = UploadLedger::open(file);
    Result<UploadLedger> second = UploadLedger::open(file);
    ASSERT_TRUE(first.ok() && second.ok());
    constexpr int kEach = 150;
    // Writes under its own tag through one ledger and looks up the other tag through the other
    // ledger. The two threads get the ledgers in opposite order, so each ledger object is also
    // used by both threads at once. A lookup may come before the matching record, so an empty
    // answer is fine and only a failed call counts.
    const auto work = [&](UploadLedger& mine, UploadLedger& theirs, const std::string& tag,
                          const std::string& their_tag, int& failures) {
        for (int i = 0; i < kEach; ++i) {
            const std::string number = std::to_string(i);
            if (!mine.record(
                         entry(key(tag + number), "https://127.0.0.1/img/" + tag + number + ".jpg"))
                     .ok()) {
                ++failures;
            }
            if (!theirs.find(key(their_tag + number)).ok()) {
                ++failures;
            }
        }
    };
    // One counter for each thread, so neither needs to be atomic. They are read after the block
    // below, where the jthread destructors have joined both threads.
    int first_failures = 0;
    int second_failures = 0;
    {
        std::jthread window([&] { work(*first, *second, "w", "c", first_failures); });
        std::jthread cli([&] { work(*second, *first, "c", "w", second_failures); });
    }
    EXPECT_EQ(first_failures, 0);
    EXPECT_EQ(second_failures, 0);
    for (UploadLedger* ledger : {&*first, &*second}) {
        const Result<std::vector<ListedUpload>> listed =
            ledger->entries(key().account, std::nullopt);
        ASSERT_TRUE(listed.ok());
        // Both ledgers must see all 300 entries, those written through the other one included.
        EXPECT_EQ(listed->size(), 2u * kEach);
    }

    // A reader is not held up by a writer in the middle of its transaction.
    RawConnection writer(file);
    // BEGIN IMMEDIATE takes the write lock at once, and the deletion stays uncommitted. In
    // write-ahead mode a reader still gets the last committed state, so the lookup below finds the
    // entry without waiting.
    ASSERT_EQ(writer.run("BEGIN IMMEDIATE; DELETE FROM uploads;"), SQLITE_OK);
    EXPECT_TRUE(found(*first, key("w0")).has_value());
    ASSERT_EQ(writer.run("COMMIT"), SQLITE_OK);
    EXPECT_FALSE(found(*second, key("w0")).has_value());
}

// One uploading run of an account at a time, whichever ledger of the file it goes through; a turn
// let go is free again, and another account's turn is its own. A symbolic link in the place of
// the turn's file is never followed.
TEST(UploadLedgerTest, AnAccountsUploadTurnHasOneHolderAtATime) {
    const picmove::test::TestFolder folder;
    const std::filesystem::path file = folder / "uploads.sqlite";
    Result<UploadLedger> window = UploadLedger::open(file);
    Result<UploadLedger> cli = UploadLedger::open(file);
    ASSERT_TRUE(window.ok() && cli.ok());
    // An empty turn means someone else holds it, which is a normal answer and not a failure. The
    // lock is moved out, so the caller holds the turn for as long as it keeps the returned value.
    const auto take = [](UploadLedger& ledger, const AccountHash& account) {
        Result<std::optional<base::FileLock>> turn = ledger.try_take_upload_turn(account);
        EXPECT_TRUE(turn.ok()) << (turn.ok() ? "" : turn.reason());
        return turn.ok() ? std::move(*turn) : std::nullopt;
    };
    std::optional<base::FileLock> held = take(*window, account("2200000001"));
    ASSERT_TRUE(held.has_value());
    EXPECT_FALSE(take(*cli, account("2200000001")).has_value());
    // Asking again through the ledger that already gave out the turn is refused too: the turn
    // belongs to the lock object, not to the ledger.
    EXPECT_FALSE(take(*window, account("2200000001")).has_value());
    // The returned lock is a temporary, so this turn is free again when the statement ends. Its
    // file stays in the folder and is the second one counted below.
    EXPECT_TRUE(take(*cli, account("2200000002")).has_value());
    held.reset();
    EXPECT_TRUE(take(*cli, account("2200000001")).has_value());

    std::vector<std::filesystem::path> turns;
    // The paths are gathered first and the files replaced afterwards, since changing a folder
    // during its iteration leaves open what the iterator reports.
    for (const auto& made : std::filesystem::directory_iterator(folder.path())) {
        // Named after the account's digest, beside the openers' lock of the ledger.
        if (std::regex_match(made.path().filename().string(),
                             std::regex(R"(uploads-[0-9a-f]{16}\.lock)"))) {
            turns.push_back(made.path());
        }
    }
    ASSERT_EQ(turns.size(), 2u);
    PICMOVE_SKIP_WITHOUT(.link = true);
    // The file names show digests, not accounts, so both files are replaced instead of working out
    // which one belongs to 2200000001.
    for (const std::filesystem::path& turn : turns) {
        std::filesystem::remove(turn);
        // The link points to a file that does not exist. Opening it with creation allowed would
        // make that file, which is what the last check looks for.
        picmove::test::make_symlink(folder / "elsewhere", turn);
    }
    const Result<std::optional<base::FileLock>> linked =
        window->try_take_upload_turn(account("2200000001"));
    ASSERT_FALSE(linked.ok());
    // The reason has to name the symbolic link, so that a failure from some other cause does not
    // pass for this refusal.
    EXPECT_NE(linked.reason().find("符号链接"), std::string::npos) << linked.reason();
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
}

}  // namespace
}  // namespace picmove::ledger
