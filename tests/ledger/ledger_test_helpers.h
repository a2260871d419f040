#pragma once

// Entries for the ledger tests, and a connection of the test's own to the ledger's file, as
// another program would hold it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/text/path_text.h"
#include "ledger/account_hash.h"
#include "ledger/upload_entry.h"

namespace picmove::ledger::test {

inline AccountHash account(const std::string& cookie_value) {
    return *AccountHash::of_cookie_value(cookie_value);
}

inline UploadKey key(const std::string& md5 = "0123456789abcdef0123456789abcdef",
                     const std::string& folder_id = "42") {
    return UploadKey{
        account("2200000001"), "stream-upload.taobao.com", folder_id, md5, 48213, "0", true, false};
}

inline UploadEntry entry(const UploadKey& key, const std::string& address,
                         std::int64_t time = 1798761600) {
    return UploadEntry{key, "file-" + address.substr(address.size() - 4), address,
                       ProtectionCheck::passed, time};
}

inline std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void write_bytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A plain SQLite connection, for what the ledger's interface does not do: look at the file's
// settings, hold a lock, make a file of another version.
class RawConnection {
  public:
    explicit RawConnection(const std::filesystem::path& file) {
        EXPECT_EQ(sqlite3_open(base::utf8_of(file).c_str(), &db_), SQLITE_OK);
    }
    ~RawConnection() { sqlite3_close(db_); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // SQLITE_OK or the error; test SQL only, of constant text.
    int run(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    // The first column of the first row a statement gives; empty when none.
    std::string first(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            value = text == nullptr ? "" : reinterpret_cast<const char*>(text);
        }
        sqlite3_finalize(statement);
        return value;
    }

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace picmove::ledger::test
