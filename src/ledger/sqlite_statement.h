#pragma once

// A prepared SQLite statement whose values are only ever bound, never written into its text.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace picmove::ledger {

// What failed, with SQLite's words for why; a database held by another connection past the
// busy timeout says so in the seller's words too.
Failure sqlite_failure(sqlite3* db, std::string_view what);

// Whether SQLite's last error on db says the file is not a sound database.
bool reports_corruption(sqlite3* db);

class Statement {
  public:
    static Result<Statement> prepare(sqlite3* db, std::string_view sql);

    // Parameters count from 1, as in SQLite.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t number);

    // true: a row is there to read; false: the statement has run to its end.
    Result<bool> step();

    std::string text(int column) const;
    std::int64_t integer(int column) const;

  private:
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };

    Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

    sqlite3* db_;
    std::unique_ptr<sqlite3_stmt, Finalize> statement_;
    int bind_error_ = SQLITE_OK;
};

// Runs constant SQL text, one statement or several, that binds nothing; rows it gives are
// dropped.
Result<> execute(sqlite3* db, const char* sql);

}  // namespace picmove::ledger
