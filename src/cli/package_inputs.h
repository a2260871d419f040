#pragma once

// The packages a command names: files as they are, and for a folder every ".csv" file directly in
// it (or below it, when asked), the ending in any letter case, in name order, leaving out what the
// program writes beside a package itself: backups and run reports. A package named twice, by any
// path, is taken once.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace picmove::cli {

struct PackageInput {
    std::string shown;  // as the command line or the folder gave it (UTF-8)
    std::filesystem::path file;
};

// A ".csv" file of a folder that is not taken as a package.
struct SkippedFile {
    std::string shown;  // its path (UTF-8)
    std::string why;
};

struct PackageInputs {
    std::vector<PackageInput> packages;
    std::vector<SkippedFile> skipped;  // in name order
};

// Whether a file name (UTF-8) ends in ".csv", in any letter case, after something.
bool has_csv_ending(std::string_view name);

// Why a file is one of the program's own beside a package, nothing when it is not: a run report's
// name ("这是搬家报告"), or a backup's name as saving makes it, "<base>_<time>备份.csv", beside a
// file of that base name ("这是本程序做的备份"). A seller's own "店铺_2024备份.csv" with no
// "店铺" package beside it is a package.
std::optional<std::string> own_file_reason(const std::filesystem::path& file);

// The packages of the names in their order; a name that is neither a folder nor anything else
// that exists is kept, so that its run can say it cannot be read.
PackageInputs packages_of(const std::vector<std::string>& names, bool recursive);

// A line on err for each skipped file, with why.
void name_skipped(const PackageInputs& inputs, std::ostream& err);

}  // namespace picmove::cli
