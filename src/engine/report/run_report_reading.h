#pragma once

// Reading a run report back for the window that shows it: the file the run wrote, or the same
// report saved again by a spreadsheet program (UTF-8, with or without the byte-order mark, quoted
// as that program likes). A report is known by its name, "<base>_搬家报告.csv" or a numbered
// "<base>_搬家报告_<number>.csv", and by its header line, so a renamed one is known too: the
// window must never list a report as a package, whose run would rewrite the report.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/report/run_report.h"

namespace picmove::engine {

// The columns of a line, as kReportHeadings names them.
namespace report_column {
inline constexpr std::size_t number = 0;
inline constexpr std::size_t address = 1;
inline constexpr std::size_t host = 2;
inline constexpr std::size_t result = 3;
inline constexpr std::size_t reason = 4;
inline constexpr std::size_t new_address = 5;
}  // namespace report_column

using ReportLine = std::array<std::string, kReportHeadings.size()>;

// The lines of a report after its header, in the file's order; fields in UTF-8, as written.
struct RunReport {
    std::vector<ReportLine> lines;
};

// Whether file_name (UTF-8) has the form of a report's name.
bool has_run_report_name(std::string_view file_name);

// Whether file is a report: by its name, or a first line that is the report's header.
bool is_run_report(const std::filesystem::path& file);

// Whether the line of the result column says the picture failed.
bool is_failed_line(const ReportLine& line);

// The report in file. Fails, naming the file, for a file that cannot be read or is too large to
// show, has no report header, or a line that is no report line. Blank lines are left out.
Result<RunReport> read_run_report(const std::filesystem::path& file);

}  // namespace picmove::engine
