#pragma once

// Where the run reports of one move command go: beside each package, at the file --report names
// (one package) or into the folder it names (several), or nowhere with --no-report. No package
// replaces the report of one before it in the same command: the report of a later package of the
// same base name (another folder's "x.csv", or "x.txt" beside "x.csv") is numbered,
// "<base>_搬家报告_2.csv" and up, beside the one it would have replaced.

#include <filesystem>
#include <optional>
#include <set>

#include "base/result.h"
#include "cli/cli_arguments.h"
#include "package/package_place.h"

namespace picmove::cli {

// Why the command's choice of report cannot be used, told before any package is listed: both
// --report and --no-report, or a file named for the reports of several packages (one there, or a
// name ending in ".csv"), where the reports would replace each other or a folder of that name
// would be made.
Result<> check_report_choice(const PackageArguments& parsed, bool several);

class ReportFiles {
  public:
    // several: the command moves more than one package, so --report names a folder.
    ReportFiles(const PackageArguments& parsed, bool several);

    // The report of this package, nothing for none, or why the folder --report names cannot be
    // used (UTF-8). The choice has passed check_report_choice.
    Result<std::optional<std::filesystem::path>> for_package(const package::PackagePlace& place);

  private:
    const PackageArguments& parsed_;
    const bool several_;
    std::set<std::filesystem::path> taken_;
};

}  // namespace picmove::cli
