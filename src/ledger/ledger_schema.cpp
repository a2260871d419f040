#include "ledger/ledger_schema.h"

#include <array>
#include <string>

#include "ledger/sqlite_statement.h"

namespace picmove::ledger {
namespace {

// kSteps[n] takes a file from version n to n + 1, its new version included.
constexpr std::array<const char*, kLedgerVersion> kSteps = {
    R"sql(
CREATE TABLE uploads (
    account TEXT NOT NULL,
    upload_host TEXT NOT NULL,
    folder_id TEXT NOT NULL,
    md5 TEXT NOT NULL,
    size INTEGER NOT NULL,
    width TEXT NOT NULL,
    public INTEGER NOT NULL,
    watermark INTEGER NOT NULL,
    file_id TEXT NOT NULL,
    address TEXT NOT NULL,
    protection TEXT NOT NULL CHECK (protection IN ('passed', 'not_checked', 'could_not_check')),
    uploaded_at INTEGER NOT NULL,
    PRIMARY KEY (account, upload_host, folder_id, md5, size, width, public, watermark)
);
CREATE INDEX uploads_by_address ON uploads (account, address);
PRAGMA user_version = 1;
)sql",
    // Two uploads of one picture made the same way (a run that uploads anyway, two runs at once)
    // are two copies in the image space, each perhaps shown by a package: the address joins the
    // key, so that recording the second keeps the first.
    R"sql(
CREATE TABLE uploads_2 (
    account TEXT NOT NULL,
    upload_host TEXT NOT NULL,
    folder_id TEXT NOT NULL,
    md5 TEXT NOT NULL,
    size INTEGER NOT NULL,
    width TEXT NOT NULL,
    public INTEGER NOT NULL,
    watermark INTEGER NOT NULL,
    file_id TEXT NOT NULL,
    address TEXT NOT NULL,
    protection TEXT NOT NULL CHECK (protection IN ('passed', 'not_checked', 'could_not_check')),
    uploaded_at INTEGER NOT NULL,
    PRIMARY KEY (account, upload_host, folder_id, md5, size, width, public, watermark, address)
);
INSERT INTO uploads_2 (account, upload_host, folder_id, md5, size, width, public, watermark,
                       file_id, address, protection, uploaded_at)
    SELECT account, upload_host, folder_id, md5, size, width, public, watermark, file_id, address,
           protection, uploaded_at
    FROM uploads;
DROP TABLE uploads;
ALTER TABLE uploads_2 RENAME TO uploads;
CREATE INDEX uploads_by_address ON uploads (account, address);
PRAGMA user_version = 2;
)sql",
};

Failure newer_version(int version) {
    return Failure{"上传记录由更新版本的程序写成（版本 " + std::to_string(version) +
                   "），本程序只能读写版本 " + std::to_string(kLedgerVersion) + " 及更早的"};
}

}  // namespace

Result<int> ledger_version(sqlite3* db) {
    Result<Statement> statement = Statement::prepare(db, "PRAGMA user_version");
    if (!statement) {
        return statement.failure();
    }
    Result<bool> row = statement->step();
    if (!row) {
        return row.failure();
    }
    return *row ? static_cast<int>(statement->integer(0)) : 0;
}

Result<> migrate_ledger(sqlite3* db) {
    Result<int> version = ledger_version(db);
    if (!version) {
        return version.failure();
    }
    if (*version > kLedgerVersion) {
        return newer_version(*version);
    }
    if (*version == kLedgerVersion) {
        return {};
    }
    if (Result<> begun = execute(db, "BEGIN IMMEDIATE"); !begun) {
        return begun;
    }
    // Another program may have migrated the file between the first look and the lock.
    version = ledger_version(db);
    Result<> migrated = version ? Result<>() : Result<>(version.failure());
    if (migrated && *version > kLedgerVersion) {
        migrated = newer_version(*version);
    }
    for (int step = migrated ? *version : kLedgerVersion; step < kLedgerVersion && migrated;
         ++step) {
        migrated = execute(db, kSteps[static_cast<std::size_t>(step)]);
    }
    if (migrated) {
        migrated = execute(db, "COMMIT");
    }
    if (!migrated) {
        (void)execute(db, "ROLLBACK");
    }
    return migrated;
}

}  // namespace picmove::ledger
