#include "ledger/upload_ledger.h"

#include <sqlite3.h>

#include <mutex>
#include <thread>
#include <utility>

#include "base/text/path_text.h"
#include "base/text/timestamp.h"
#include "ledger/ledger_file.h"
#include "ledger/ledger_schema.h"
#include "ledger/sqlite_statement.h"

namespace picmove::ledger {

// One connection, used by one thread at a time: SQLite's last error belongs to the connection,
// so an operation and the reading of its reason must not interleave with another's.
struct UploadLedger::Connection {
    explicit Connection(sqlite3* handle) : db(handle) {}
    ~Connection() { sqlite3_close_v2(db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* db;
    std::mutex mutex;
    // The openers' lock, held shared while the connection is open and let go once it is closed.
    std::optional<base::FileLock> opened;
};

namespace {

namespace fs = std::filesystem;

constexpr const char* kKeyCondition =
    " WHERE account = ?1 AND upload_host = ?2 AND folder_id = ?3 AND md5 = ?4 AND size = ?5"
    " AND width = ?6 AND public = ?7 AND watermark = ?8";

const char* check_text(ProtectionCheck check) {
    switch (check) {
        case ProtectionCheck::passed:
            return "passed";
        case ProtectionCheck::not_checked:
            return "not_checked";
        case ProtectionCheck::could_not_check:
            return "could_not_check";
    }
    return "not_checked";
}

std::optional<ProtectionCheck> check_of(std::string_view text) {
    for (ProtectionCheck check : {ProtectionCheck::passed, ProtectionCheck::not_checked,
                                  ProtectionCheck::could_not_check}) {
        if (text == check_text(check)) {
            return check;
        }
    }
    return std::nullopt;
}

void bind_key(Statement& statement, const UploadKey& key) {
    statement.bind(1, key.account.hex())
        .bind(2, key.upload_host)
        .bind(3, key.folder_id)
        .bind(4, key.md5)
        .bind(5, static_cast<std::int64_t>(key.size))
        .bind(6, key.width)
        .bind(7, std::int64_t{key.is_public ? 1 : 0})
        .bind(8, std::int64_t{key.watermark ? 1 : 0});
}

// A statement that gives no rows, run to its end.
Result<> run(Result<Statement>& statement) {
    if (!statement) {
        return statement.failure();
    }
    if (Result<bool> stepped = statement->step(); !stepped) {
        return stepped.failure();
    }
    return {};
}

// Whether a PRAGMA's one-row answer is the expected text; a failure that says the file is
// corrupt gives false, any other failure its reason.
Result<bool> answers(sqlite3* db, const char* pragma, std::string_view expected,
                     const std::string& what) {
    Result<Statement> statement = Statement::prepare(db, pragma);
    if (!statement) {
        return reports_corruption(db) ? Result<bool>(false) : Result<bool>(statement.failure());
    }
    Result<bool> row = statement->step();
    if (!row) {
        return reports_corruption(db) ? Result<bool>(false) : Result<bool>(row.failure());
    }
    if (*row && statement->text(0) == expected) {
        return true;
    }
    return what.empty() ? Result<bool>(false) : Result<bool>(Failure{what});
}

// The lock beside the ledger that every opener holds shared for as long as its connection is
// open, and that a corrupt file is set aside under, held alone: a file is never moved from under
// another program's connection, which would go on writing into the file set aside.
fs::path openers_lock_file(const fs::path& file) {
    fs::path name = file.stem();
    name += "-open.lock";
    return file.parent_path() / name;
}

}  // namespace

Result<UploadLedger> UploadLedger::open(const fs::path& file,
                                        std::chrono::milliseconds busy_timeout) {
    const std::string name = base::utf8_of(file);
    // The connection, or none when the file is not a sound SQLite database.
    struct Connected {
        std::unique_ptr<Connection> connection;
    };
    const auto connect = [&]() -> Result<Connected> {
        if (Result<> prepared = prepare_ledger_file(file); !prepared) {
            return prepared.failure();
        }
        sqlite3* handle = nullptr;
        // The check above found no symbolic link; none put in its place since is followed.
        const int opened = sqlite3_open_v2(
            name.c_str(), &handle,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
        auto connection = std::make_unique<Connection>(handle);
        if (opened != SQLITE_OK) {
            return handle == nullptr ? Failure{"无法打开上传记录 " + name}
                                     : sqlite_failure(handle, "无法打开上传记录 " + name);
        }
        sqlite3_busy_timeout(handle, static_cast<int>(busy_timeout.count()));
        if (sqlite3_db_readonly(handle, "main") != 0) {
            return Failure{"上传记录 " + name + " 不能写入"};
        }
        Result<bool> sound = answers(handle, "PRAGMA quick_check", "ok", {});
        if (!sound) {
            return sound.failure();
        }
        if (!*sound) {
            return Connected{};
        }
        if (Result<> migrated = migrate_ledger(handle); !migrated) {
            if (reports_corruption(handle)) {
                return Connected{};
            }
            return Failure{"上传记录 " + name + " 无法使用：" + migrated.reason(),
                           migrated.failure().code};
        }
        // Readers and a writer at once: the window and picmove-cli may both run.
        Result<bool> wal = answers(handle, "PRAGMA journal_mode = WAL", "wal",
                                   "上传记录 " + name + " 无法使用预写日志");
        if (!wal) {
            return wal.failure();
        }
        if (!*wal) {
            return Connected{};
        }
        // An upload is recorded the moment its answer is in, and a kill before the record ends
        // leaves the upload unknown: a commit waits for no disk flush, which a kill does not need
        // (the log's pages are the system's once written). A power cut may cost the last few
        // entries, never the file's soundness.
        if (Result<> quick = execute(handle, "PRAGMA synchronous = NORMAL"); !quick) {
            return quick.failure();
        }
        return Connected{std::move(connection)};
    };
    // The file itself is looked at only with the lock held: a corrupt one may be on its way aside.
    if (Result<> folder = prepare_ledger_folder(file); !folder) {
        return folder.failure();
    }
    const fs::path lock_file = openers_lock_file(file);
    std::optional<fs::path> aside;
    // With the lock held alone, a file still corrupt is set aside and a fresh one made; another
    // program may have done so meanwhile. False when another program has the file open.
    const auto mend_alone = [&]() -> Result<bool> {
        Result<std::optional<base::FileLock>> alone =
            base::FileLock::try_take(lock_file, base::FileLock::Kind::exclusive);
        if (!alone) {
            return alone.failure();
        }
        if (!alone->has_value()) {
            return false;
        }
        Result<Connected> again = connect();
        if (!again) {
            return again.failure();
        }
        if (again->connection) {
            return true;
        }
        Result<fs::path> moved = set_aside_corrupt(file, base::current_local_time());
        if (!moved) {
            return moved.failure();
        }
        aside = *moved;
        Result<Connected> fresh = connect();
        if (!fresh) {
            return fresh.failure();
        }
        if (!fresh->connection) {
            return Failure{"新建的上传记录 " + name + " 也无法读取"};
        }
        return true;
    };
    bool found_corrupt = false;
    const auto until = std::chrono::steady_clock::now() + busy_timeout;
    for (;;) {
        Result<std::optional<base::FileLock>> shared =
            base::FileLock::try_take(lock_file, base::FileLock::Kind::shared);
        if (!shared) {
            return shared.failure();
        }
        if (shared->has_value()) {
            Result<Connected> connected = connect();
            if (!connected) {
                return connected.failure();
            }
            if (connected->connection) {
                connected->connection->opened = std::move(*shared);
                return UploadLedger(std::move(connected->connection), file, aside);
            }
            found_corrupt = true;
            shared->reset();
            Result<bool> mended = mend_alone();
            if (!mended) {
                return mended.failure();
            }
            // The next round takes the sound file with the lock shared, as every opener, until
            // the wait is over: a file the shared connection keeps finding corrupt must not hold
            // the start for ever.
            if (*mended && std::chrono::steady_clock::now() < until) {
                continue;
            }
        }
        if (std::chrono::steady_clock::now() >= until) {
            return Failure{
                found_corrupt ? "上传记录 " + name + " 无法读取，另一个程序正在使用它，所以没有移开"
                              : "上传记录 " + name + " 正被另一个程序重建，请稍后再试",
                std::make_error_code(std::errc::device_or_resource_busy)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

UploadLedger::UploadLedger(std::unique_ptr<Connection> connection, fs::path file,
                           std::optional<fs::path> set_aside)
    : connection_(std::move(connection)),
      file_(std::move(file)),
      set_aside_(std::move(set_aside)) {}

UploadLedger::UploadLedger(UploadLedger&&) noexcept = default;
UploadLedger& UploadLedger::operator=(UploadLedger&&) noexcept = default;
UploadLedger::~UploadLedger() = default;

Result<std::optional<UploadEntry>> UploadLedger::find(const UploadKey& key) {
    const std::lock_guard lock(connection_->mutex);
    Result<Statement> statement = Statement::prepare(
        connection_->db,
        std::string("SELECT file_id, address, protection, uploaded_at FROM uploads") +
            kKeyCondition + " ORDER BY uploaded_at DESC, rowid DESC LIMIT 1");
    if (!statement) {
        return statement.failure();
    }
    bind_key(*statement, key);
    Result<bool> row = statement->step();
    if (!row) {
        return row.failure();
    }
    if (!*row) {
        return std::optional<UploadEntry>();
    }
    const std::optional<ProtectionCheck> check = check_of(statement->text(2));
    if (!check) {
        return Failure{"上传记录中有无法识别的保护检查结果"};
    }
    return std::optional<UploadEntry>(
        UploadEntry{key, statement->text(0), statement->text(1), *check, statement->integer(3)});
}

Result<> UploadLedger::record(const UploadEntry& entry) {
    const std::lock_guard lock(connection_->mutex);
    Result<Statement> statement = Statement::prepare(
        connection_->db,
        "INSERT INTO uploads (account, upload_host, folder_id, md5, size, width,"
        " public, watermark, file_id, address, protection, uploaded_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"
        " ON CONFLICT (account, upload_host, folder_id, md5, size, width, public, watermark,"
        " address) DO UPDATE SET file_id = excluded.file_id, protection = excluded.protection,"
        " uploaded_at = excluded.uploaded_at");
    if (statement) {
        bind_key(*statement, entry.key);
        statement->bind(9, entry.file_id)
            .bind(10, entry.address)
            .bind(11, std::string_view(check_text(entry.check)))
            .bind(12, entry.time);
    }
    return run(statement);
}

Result<> UploadLedger::forget(const UploadKey& key, std::string_view address) {
    const std::lock_guard lock(connection_->mutex);
    Result<Statement> statement = Statement::prepare(
        connection_->db, std::string("DELETE FROM uploads") + kKeyCondition + " AND address = ?9");
    if (statement) {
        bind_key(*statement, key);
        statement->bind(9, address);
    }
    return run(statement);
}

Result<> UploadLedger::forget_address(const AccountHash& account, std::string_view address) {
    const std::lock_guard lock(connection_->mutex);
    Result<Statement> statement = Statement::prepare(
        connection_->db, "DELETE FROM uploads WHERE account = ?1 AND address = ?2");
    if (statement) {
        statement->bind(1, account.hex()).bind(2, address);
    }
    return run(statement);
}

Result<> UploadLedger::forget_folder(const AccountHash& account, std::string_view upload_host,
                                     std::string_view folder_id) {
    const std::lock_guard lock(connection_->mutex);
    Result<Statement> statement = Statement::prepare(
        connection_->db,
        "DELETE FROM uploads WHERE account = ?1 AND upload_host = ?2 AND folder_id = ?3");
    if (statement) {
        statement->bind(1, account.hex()).bind(2, upload_host).bind(3, folder_id);
    }
    return run(statement);
}

Result<std::vector<ListedUpload>> UploadLedger::entries(
    const AccountHash& account, const std::optional<std::string>& folder_id) {
    const std::lock_guard lock(connection_->mutex);
    // ?3 = 0 lists every folder, so that one statement of constant text serves both.
    Result<Statement> statement =
        Statement::prepare(connection_->db,
                           "SELECT uploaded_at, folder_id, address, size FROM uploads"
                           " WHERE account = ?1 AND (?3 = 0 OR folder_id = ?2)"
                           " ORDER BY uploaded_at, folder_id, address");
    if (!statement) {
        return statement.failure();
    }
    statement->bind(1, account.hex())
        .bind(2, folder_id.value_or(std::string()))
        .bind(3, std::int64_t{folder_id ? 1 : 0});
    std::vector<ListedUpload> listed;
    for (;;) {
        Result<bool> row = statement->step();
        if (!row) {
            return row.failure();
        }
        if (!*row) {
            return listed;
        }
        listed.push_back(ListedUpload{statement->integer(0), statement->text(1), statement->text(2),
                                      static_cast<std::uint64_t>(statement->integer(3))});
    }
}

Result<std::optional<base::FileLock>> UploadLedger::try_take_upload_turn(
    const AccountHash& account) const {
    // Sixteen digits of the digest tell the accounts of one machine apart.
    return base::FileLock::try_take(file_.parent_path() /
                                    ("uploads-" + account.hex().substr(0, 16) + ".lock"));
}

}  // namespace picmove::ledger
