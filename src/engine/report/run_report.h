#pragma once

// The run report: one line for each row a run had, written beside the package after the run as
// "<package base name>_搬家报告.csv", so that a seller can sort and filter what failed and why in
// a spreadsheet program.
//
// The file is UTF-8 with a byte-order mark (without it, the spreadsheet programs sellers use take
// it for the system's code page), one header line, lines ending in CR LF, every field quoted. A
// report from an earlier run is replaced whole: a new file is written and then renamed over it.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/report/row_report.h"
#include "engine/rewrite/package_saving.h"
#include "package/package_place.h"
#include "text/result.h"

namespace picmove::engine {

// The ending of a report's file name after the package's base name.
inline constexpr std::string_view kReportEnding = "_搬家报告.csv";

// The header line's fields.
inline constexpr std::array<std::string_view, 6> kReportHeadings = {"序号", "原地址", "来源主机",
                                                                    "结果", "原因",   "新地址"};

// The report's file name for a package's base name (UTF-8). A command that moves several
// packages of one base name numbers the reports after the first: "<base>_搬家报告_<number>.csv".
std::filesystem::path run_report_name(std::string_view base_name, int number = 1);

std::filesystem::path run_report_path(const package::PackagePlace& place);

// The host a row's picture came from, lower case, with the port when the address names one (two
// servers of one machine are two sources); empty when the address names none. A local picture
// row's came from its file, "本地图片", unless the run asked the address after its "|" for it
// (entry_address_asked). row_text: GBK, the marker first.
std::string source_host(std::string_view row_text, bool entry_address_asked);

// What the report says, in the reason of each row whose picture was moved, when the package does
// not hold the new addresses after the run: its save set the run's text aside (the note names the
// file that holds them), failed, or was not made (nothing). Empty when the package was saved.
std::string unsaved_addresses_note(const std::optional<SaveResult>& save);

// The whole report. rows: the GBK row texts in list order; reports: by the same positions;
// unsaved: the note of unsaved_addresses_note.
std::string run_report_text(const std::vector<std::string>& rows,
                            const std::vector<RowReport>& reports, std::string_view unsaved = {});

// Writes the report in place of the file there. A path that is a symbolic link writes the file it
// leads to; a report the seller made read-only is not replaced. The reason names the file.
Result<> write_run_report(const std::filesystem::path& file, std::string_view report);

}  // namespace picmove::engine
