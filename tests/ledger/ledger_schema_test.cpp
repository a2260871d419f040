// The ledger's tables by version: a new file gets them, a file of this version is left alone, and
// a file this program cannot take is left exactly as it was.

#include "ledger/ledger_schema.h"

#include <gtest/gtest.h>

#include <string>

#include "ledger_test_helpers.h"
#include "support/test_folder.h"

namespace picmove::ledger {
namespace {

using test::RawConnection;

// Prepares database files at a given version, runs migrate_ledger on a plain SQLite handle and
// looks at the result. This function opens that handle, and the caller must close it with
// sqlite3_close. The upgrade and refusal tests follow one path: a RawConnection builds the old
// file and closes, the migration runs on a handle of its own, and the file is inspected once that
// handle is closed too. Closing between the steps means that what is checked is what reached the
// file.
sqlite3* open_raw(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(base::utf8_of(file).c_str(), &db), SQLITE_OK);
    return db;
}

TEST(LedgerSchemaTest, AFileOfVersionZeroGetsTheTablesOnceAndKeepsItsRows) {
    const picmove::test::TestFolder folder;
    const std::filesystem::path file = folder / "uploads.sqlite";
    sqlite3* db = open_raw(file);
    ASSERT_TRUE(migrate_ledger(db).ok());
    EXPECT_EQ(*ledger_version(db), kLedgerVersion);
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT INTO uploads VALUES ('a', 'h', 'f', 'm', 1, '0', 1, 0, 'id',"
                           " 'https://127.0.0.1/img/a.jpg', 'passed', 5)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The file is at the current version by now, so this call has to succeed without making the
    // tables again. The row inserted above is the witness, read back through a new connection.
    const Result<> again = migrate_ledger(db);
    EXPECT_TRUE(again.ok()) << again.reason();
    sqlite3_close(db);

    RawConnection raw(file);
    EXPECT_EQ(raw.first("SELECT address FROM uploads"), "https://127.0.0.1/img/a.jpg");
    EXPECT_EQ(raw.first("PRAGMA user_version"), std::to_string(kLedgerVersion));
    // The md5 and the address are both new, so no uniqueness rule can be what refuses this row;
    // only the value 'unknown' is left to break a constraint.
    EXPECT_EQ(raw.run("INSERT INTO uploads VALUES ('a', 'h', 'f', 'm2', 1, '0', 1, 0, 'id',"
                      " 'https://127.0.0.1/img/b.jpg', 'unknown', 5)"),
              SQLITE_CONSTRAINT)
        << "only the three outcomes of the protection check go in";
}

// A file the program of version 1 wrote keeps its entries, and then takes a second address of a
// picture uploaded the same way beside the first.
TEST(LedgerSchemaTest, AFileOfVersionOneKeepsItsEntriesAndTakesASecondAddressOfAKey) {
    const picmove::test::TestFolder folder;
    const std::filesystem::path file = folder / "uploads.sqlite";
    {
        RawConnection raw(file);
        // The primary key here is the eight key columns without the address, so this table has
        // room for one row per key. The migration has to change that key, not just the version
        // number.
        ASSERT_EQ(raw.run(R"sql(
CREATE TABLE uploads (
    account TEXT NOT NULL, upload_host TEXT NOT NULL, folder_id TEXT NOT NULL,
    md5 TEXT NOT NULL, size INTEGER NOT NULL, width TEXT NOT NULL, public INTEGER NOT NULL,
    watermark INTEGER NOT NULL, file_id TEXT NOT NULL, address TEXT NOT NULL,
    protection TEXT NOT NULL CHECK (protection IN ('passed', 'not_checked', 'could_not_check')),
    uploaded_at INTEGER NOT NULL,
    PRIMARY KEY (account, upload_host, folder_id, md5, size, width, public, watermark)
);
CREATE INDEX uploads_by_address ON uploads (account, address);
INSERT INTO uploads VALUES ('a', 'h', 'f', 'm', 1, '0', 1, 0, 'id', 'https://127.0.0.1/a.jpg',
                            'could_not_check', 5);
PRAGMA user_version = 1;
)sql"),
                  SQLITE_OK);
    }
    sqlite3* db = open_raw(file);
    const Result<> migrated = migrate_ledger(db);
    // Closed before the assertion, because a failing ASSERT returns from the test and would leave
    // the handle open.
    sqlite3_close(db);
    ASSERT_TRUE(migrated.ok()) << migrated.reason();

    RawConnection raw(file);
    EXPECT_EQ(raw.first("PRAGMA user_version"), "2");
    // The columns are joined into one string because first() gives back only the first column of a
    // row.
    EXPECT_EQ(raw.first("SELECT file_id || ' ' || address || ' ' || protection || ' ' ||"
                        " uploaded_at FROM uploads"),
              "id https://127.0.0.1/a.jpg could_not_check 5");
    // The eight key columns equal those of the migrated row; only the id, address, check and time
    // differ. Under the primary key of version 1 this insert would be refused.
    EXPECT_EQ(raw.run("INSERT INTO uploads VALUES ('a', 'h', 'f', 'm', 1, '0', 1, 0, 'id2',"
                      " 'https://127.0.0.1/b.jpg', 'not_checked', 6)"),
              SQLITE_OK);
    // Same key and same address as the row just added. A different id, outcome and time do not
    // make it another entry.
    EXPECT_EQ(raw.run("INSERT INTO uploads VALUES ('a', 'h', 'f', 'm', 1, '0', 1, 0, 'id3',"
                      " 'https://127.0.0.1/b.jpg', 'passed', 7)"),
              SQLITE_CONSTRAINT)
        << "one entry for one address";
    EXPECT_EQ(raw.first("SELECT count(*) FROM uploads"), "2");
    // SQLite drops a table's indexes together with the table, so a migration that rebuilds uploads
    // must create this index again.
    EXPECT_EQ(raw.first("SELECT name FROM sqlite_master WHERE type = 'index' AND"
                        " name = 'uploads_by_address'"),
              "uploads_by_address");
}

TEST(LedgerSchemaTest, AFileItCannotTakeIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* name;
        const char* content;  // the file's tables and version, made before the migration
        const char* reason;   // a part of the failure's reason
    };
    // The second case uses the largest signed 32-bit number, the upper limit of user_version. The
    // third sets no version, and SQLite reports 0 for such a file, so it looks new until its
    // uploads table is found to have another shape.
    const Case cases[] = {
        {"a later version",
         "CREATE TABLE uploads (address TEXT); INSERT INTO uploads VALUES ('x');"
         " PRAGMA user_version = 7;",
         "版本 7"},
        {"a version far ahead", "PRAGMA user_version = 2147483647;", "版本 2147483647"},
        {"a table of another shape at version 0",
         "CREATE TABLE uploads (address TEXT); INSERT INTO uploads VALUES ('x');", "uploads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const picmove::test::TestFolder folder;
        const std::filesystem::path file = folder / "uploads.sqlite";
        {
            RawConnection raw(file);
            ASSERT_EQ(raw.run(c.content), SQLITE_OK);
        }
        // Taken while no connection is open. Comparing whole files catches more than changed rows:
        // a switch to the write-ahead log, for example, alters the SQLite header.
        const std::string before = test::file_bytes(file);
        sqlite3* db = open_raw(file);
        const Result<> migrated = migrate_ledger(db);
        sqlite3_close(db);
        ASSERT_FALSE(migrated.ok());
        EXPECT_NE(migrated.reason().find(c.reason), std::string::npos) << migrated.reason();
        EXPECT_EQ(test::file_bytes(file), before);
    }
}

}  // namespace
}  // namespace picmove::ledger
