#pragma once

// The tables of the upload ledger and the steps that bring a file of any earlier version to the
// current one. The version lives in the file's user_version, 0 for a file that holds nothing yet.

#include <sqlite3.h>

#include "base/result.h"

namespace picmove::ledger {

inline constexpr int kLedgerVersion = 2;

// The file's schema version.
Result<int> ledger_version(sqlite3* db);

// Refuses a file of a later version (a newer program wrote it, and this one would misread it)
// before anything is written; otherwise brings it to kLedgerVersion in one transaction, so that
// a file is never left between two versions and two programs opening it at once migrate it once.
Result<> migrate_ledger(sqlite3* db);

}  // namespace picmove::ledger
