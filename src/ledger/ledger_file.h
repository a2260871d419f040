#pragma once

// The ledger's file on disk before SQLite sees it: where it may live, who may read it, and
// where a corrupt one goes.

#include <filesystem>

#include "base/result.h"
#include "base/text/timestamp.h"

namespace picmove::ledger {

// Makes the folder when it is missing and the file, empty and readable by the user only, when it
// is missing, so that no byte of it is ever readable by others. An existing file is taken only
// when it is the user's own plain file that the user may write and nobody else may read; the
// folder must take new files, since SQLite keeps its write-ahead log beside the file.
Result<> prepare_ledger_file(const std::filesystem::path& file);
// The folder part of that alone: made when missing, and able to take new files.
Result<> prepare_ledger_folder(const std::filesystem::path& file);

// Renames a file SQLite cannot read to "<name>.corrupt-<YYYYMMDD-HHMMSS>" beside it, never over
// another file, and its write-ahead log and index with it; nothing is deleted. Gives the new name.
Result<std::filesystem::path> set_aside_corrupt(const std::filesystem::path& file,
                                                const base::LocalTime& now);

}  // namespace picmove::ledger
