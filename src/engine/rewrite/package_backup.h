#pragma once

// The backup that saving makes when "自动备份" is ticked: a copy of the package under
// "<base name>_<hour><minute><second>备份.csv" beside it. The copy is written whole under no name
// (or a temporary one) and only then given the backup name, which never replaces a file that has
// it already; so a backup file is always complete, and a failed copy leaves nothing.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/files/durable_file.h"
#include "base/result.h"
#include "base/text/timestamp.h"

namespace picmove::engine {

// A backup name taken already is given the next number, up to this one.
inline constexpr int kMostBackupNumbers = 100;

// base name, "_", hour, minute and second without leading zeros, "备份.csv": at 9:05:07
// "items" gives "items_957备份.csv". A number from 2 on comes before ".csv":
// "items_957备份_2.csv".
std::string backup_file_name(std::string_view base_name, const base::LocalTime& time,
                             int number = 1);

struct BackupPlace {
    std::filesystem::path package_file;  // what is copied
    std::filesystem::path folder;        // where the backup goes
    std::string base_name;               // UTF-8, of the package last chosen
    std::filesystem::path temporary;     // the copy's name until it is whole, in folder
};

// The backup made, or why the backup asked for could not be made. A name already taken (two saves
// in one second) gets "_2", "_3" and so on. A missing package needs no backup: nothing is made and
// nothing failed.
Result<std::optional<std::filesystem::path>> back_up_package(
    const BackupPlace& place, const base::LocalTime& now, base::TemporaryFiles temporaries,
    const std::function<void()>& part_copied);

}  // namespace picmove::engine
