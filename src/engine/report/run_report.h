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
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/replaced_file.h"
#include "base/result.h"
#include "engine/report/row_reports.h"
#include "engine/report/row_texts.h"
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

// Where the note of unsaved_addresses_note goes in a report's text: into the reason of a row
// whose picture was moved, after the reason it has. One word, as a big run has a million.
class NotePlace {
  public:
    // at: the offset in the whole text of the reason's closing quote; after_reason: "；" goes
    // between the reason and the note.
    NotePlace(std::uint64_t at, bool after_reason) : packed_(at << 1 | (after_reason ? 1 : 0)) {}
    std::uint64_t at() const { return packed_ >> 1; }
    bool after_reason() const { return (packed_ & 1) != 0; }

  private:
    std::uint64_t packed_;
};

// The report's text a part at a time, so that the report of a big run never stands whole in
// memory beside the rows it tells of; the note on an unsaved package is not known yet, only where
// it would go. rows: the GBK row texts in list order; reports: by the same positions. Both must
// outlive it.
class RunReportText {
  public:
    static constexpr std::size_t kPartSize = std::size_t{256} << 10;

    RunReportText(const RowTexts& rows, const RowReports& reports,
                  std::size_t part_size = kPartSize);

    // The next whole lines, part_size bytes or a line more, fewer only at the end; empty once all
    // have been given. Valid until the next call.
    std::string_view next_part();

    // Where the note goes in the lines given so far, in the order of the text.
    std::vector<NotePlace> take_note_places() { return std::move(note_places_); }

  private:
    const RowTexts& rows_;
    const RowReports& reports_;
    const std::size_t part_size_;
    bool header_given_ = false;
    std::size_t next_row_ = 0;
    std::uint64_t given_ = 0;  // the bytes of the parts before this one
    std::string part_;
    std::vector<NotePlace> note_places_;
};

// A report's text given a part at a time (empty at its end) with the note on an unsaved package
// (unsaved_addresses_note, which begins with a Chinese word) put at its places.
class NotedReportText {
  public:
    NotedReportText(std::function<std::string_view()> parts, const std::vector<NotePlace>& places,
                    std::string_view note);

    // The next part with its notes; empty at the end. Valid until the next call.
    std::string_view next_part();

  private:
    const std::function<std::string_view()> parts_;
    const std::vector<NotePlace>& places_;
    std::string field_note_;  // as it stands in a field, quotes doubled
    std::size_t next_place_ = 0;
    std::uint64_t read_ = 0;  // the bytes of the parts before this one
    std::string part_;
};

// The whole report at once, with the note on an unsaved package: for a report of a few rows.
std::string run_report_text(const RowTexts& rows, const RowReports& reports,
                            std::string_view unsaved = {});

// Writes the report in place of the file there; next_part gives its bytes, a part a call, and
// empty at their end. A path that is a symbolic link writes the file it leads to; a report the
// seller made read-only is not replaced. The reason names the file.
Result<> write_run_report(const std::filesystem::path& file,
                          const std::function<std::string_view()>& next_part);

// Why the report could not be written, naming the file, by where replacing it stopped.
Failure report_not_written(const std::filesystem::path& file, const base::ReplaceResult& written);

}  // namespace picmove::engine
