#include "ledger/sqlite_statement.h"

#include <system_error>

namespace picmove::ledger {

Failure sqlite_failure(sqlite3* db, std::string_view what) {
    const int code = sqlite3_errcode(db);
    std::string reason(what);
    if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED) {
        return Failure{reason + "（上传记录正被另一个程序占用：" + sqlite3_errmsg(db) + "）",
                       std::make_error_code(std::errc::device_or_resource_busy)};
    }
    if ((code & 0xFF) == SQLITE_FULL) {
        return Failure{reason + "（磁盘已满：" + sqlite3_errmsg(db) + "）",
                       std::make_error_code(std::errc::no_space_on_device)};
    }
    return Failure{reason + "（" + sqlite3_errmsg(db) + "）"};
}

bool reports_corruption(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xFF;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

Result<Statement> Statement::prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return sqlite_failure(db, "上传记录无法读取");
    }
    return Statement(db, statement);
}

Statement& Statement::bind(int index, std::string_view text) {
    const int code = sqlite3_bind_text64(statement_.get(), index, text.data(), text.size(),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
    if (bind_error_ == SQLITE_OK) {
        bind_error_ = code;
    }
    return *this;
}

Statement& Statement::bind(int index, std::int64_t number) {
    const int code = sqlite3_bind_int64(statement_.get(), index, number);
    if (bind_error_ == SQLITE_OK) {
        bind_error_ = code;
    }
    return *this;
}

Result<bool> Statement::step() {
    if (bind_error_ != SQLITE_OK) {
        return Failure{std::string("上传记录的值无法放入语句（") + sqlite3_errstr(bind_error_) +
                       "）"};
    }
    const int code = sqlite3_step(statement_.get());
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    return sqlite_failure(db_, "上传记录无法读写");
}

std::string Statement::text(int column) const {
    const unsigned char* bytes = sqlite3_column_text(statement_.get(), column);
    const int length = sqlite3_column_bytes(statement_.get(), column);
    return bytes == nullptr ? std::string()
                            : std::string(reinterpret_cast<const char*>(bytes),
                                          static_cast<std::size_t>(length));
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_.get(), column);
}

Result<> execute(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return sqlite_failure(db, "上传记录无法读写");
    }
    return {};
}

}  // namespace picmove::ledger
