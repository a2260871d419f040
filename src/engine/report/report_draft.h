#pragma once

// The run report written before the package is saved. Its lines go into a draft beside the
// report, so that the rows and their reports need not stay in memory beside the package text
// that the save rewrites; the report replaces the one there only after the save, from the draft,
// with what the save made of the new addresses. A process killed on the way leaves the earlier
// report, never one that says a package was saved when it was not; the draft it leaves, under a
// temporary name, goes when the next report's draft is written. The draft is a closed file of its
// own once written, which Windows lets the finish read.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/report/run_report.h"

namespace picmove::engine {

class ReportDraft {
  public:
    // Writes the lines of text into a draft beside the file the report's path leads to. The
    // reason, as write_run_report's, names the report.
    static Result<ReportDraft> write(const std::filesystem::path& report, RunReportText& text);

    ReportDraft(ReportDraft&& other) noexcept;
    ReportDraft& operator=(ReportDraft&&) = delete;
    ReportDraft(const ReportDraft&) = delete;
    ReportDraft& operator=(const ReportDraft&) = delete;
    // The draft goes.
    ~ReportDraft();

    // Replaces the report with the draft's lines, the note on an unsaved package
    // (unsaved_addresses_note) where it goes, as write_run_report does.
    Result<> finish(std::string_view unsaved) const;

  private:
    ReportDraft(std::filesystem::path report, std::filesystem::path name,
                std::vector<NotePlace> notes, std::uint64_t size);

    std::filesystem::path report_;
    std::filesystem::path name_;  // the draft's; empty once handed over
    std::vector<NotePlace> notes_;
    std::uint64_t size_ = 0;
};

}  // namespace picmove::engine
