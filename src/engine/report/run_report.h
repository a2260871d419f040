#pragma once

// The run report: one line for each row a run had, written beside the package after the run as
// "<package base name>_搬家报告.csv", so that a seller can sort and filter what failed and why in
// a spreadsheet program.
//
// The file is UTF-8 with a byte-order mark (without it, the spreadsheet programs sellers use take
// it for the system's code page), one header line, lines ending in CR LF, every field quoted. A
// report from an earlier run is replaced whole: a new file is written and then renamed over it.

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/report/row_reports.h"
#include "engine/rewrite/package_saving.h"
#include "package/package_place.h"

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

// The report's text a part at a time, so that the report of a big run never stands whole in
// memory beside the rows it tells of. rows: the GBK row texts in list order; reports: by the same
// positions; unsaved: the note of unsaved_addresses_note. Both vectors must outlive it.
class RunReportText {
  public:
    static constexpr std::size_t kPartSize = std::size_t{256} << 10;

    RunReportText(const std::vector<std::string>& rows, const RowReports& reports,
                  std::string unsaved = {}, std::size_t part_size = kPartSize);

    // The next whole lines, part_size bytes or a line more, fewer only at the end; empty once all
    // have been given. Valid until the next call.
    std::string_view next_part();

  private:
    const std::vector<std::string>& rows_;
    const RowReports& reports_;
    const std::string unsaved_;
    const std::size_t part_size_;
    bool header_given_ = false;
    std::size_t next_row_ = 0;
    std::string part_;
};

// The whole report at once, its parts joined: for a report of a few rows.
std::string run_report_text(const std::vector<std::string>& rows, const RowReports& reports,
                            std::string unsaved = {});

// Writes the report in place of the file there; next_part gives its bytes, a part a call, and
// empty at their end. A path that is a symbolic link writes the file it leads to; a report the
// seller made read-only is not replaced. The reason names the file.
Result<> write_run_report(const std::filesystem::path& file,
                          const std::function<std::string_view()>& next_part);

}  // namespace picmove::engine
