/*
 * Keeps the report's lines in a temporary file until the caller wants the report replaced. write
 * fills the draft part by part, names it and returns an object with that name, the note places and
 * the byte count. finish reads the draft back by name and passes it to write_run_report, through
 * NotedReportText when there is a note to put in. The destructor removes the draft, so finish has
 * to be called while the object lives.
 */
#include "engine/report/report_draft.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <utility>

#include "base/files/replaced_file.h"
#include "base/files/temporary_files.h"

namespace picmove::engine {
namespace {

constexpr std::size_t kReadPart = std::size_t{1} << 20;

base::ReplaceResult failed_at(base::ReplaceStep step, Failure failure) {
    base::ReplaceResult result(std::move(failure));
    result.failed_at = step;
    return result;
}

}  // namespace

Result<ReportDraft> ReportDraft::write(const std::filesystem::path& report, RunReportText& text) {
    const std::filesystem::path file = base::file_behind_links(report).value_or(report);
    // Not the report's own temporary names: replacing the report takes those away.
    std::filesystem::path stands_for = file.filename();
    // For a report a.csv the draft's temporaries are named after a.csv.draft, in the same folder.
    stands_for += ".draft";
    stands_for = file.parent_path() / stands_for;
    base::remove_temporaries_beside(stands_for);
    Result<base::NewFile> draft =
        base::NewFile::create(file.parent_path(), base::temporary_beside(stands_for),
                              base::TemporaryFiles::unnamed_where_possible);
    if (!draft) {
        return report_not_written(report, failed_at(base::ReplaceStep::creating, draft.failure()));
    }
    // Whoever may read the report may read its draft, and nobody else.
    draft->take_permissions_of(file);
    std::uint64_t size = 0;
    for (std::string_view part = text.next_part(); !part.empty(); part = text.next_part()) {
        if (Result<> written = draft->write(part); !written) {
            return report_not_written(report,
                                      failed_at(base::ReplaceStep::writing, written.failure()));
        }
        size += part.size();
    }
    // The draft may have been created without a name, and finish opens it by path, so it gets one
    // once its lines are written.
    std::filesystem::path name = base::temporary_beside(stands_for);
    if (Result<> named = draft->name_as_new(name); !named) {
        return report_not_written(report, failed_at(base::ReplaceStep::writing, named.failure()));
    }
    // The note places are complete only now, after the loop has drawn every part of the text.
    return ReportDraft(report, std::move(name), text.take_note_places(), size);
}

ReportDraft::ReportDraft(std::filesystem::path report, std::filesystem::path name,
                         std::vector<NotePlace> notes, std::uint64_t size)
    : report_(std::move(report)), name_(std::move(name)), notes_(std::move(notes)), size_(size) {}

// The exchange leaves the other object's name empty, which its destructor takes as nothing to
// remove. A plain move would leave that path unspecified, and the destructor might then delete the
// draft that this object now owns.
ReportDraft::ReportDraft(ReportDraft&& other) noexcept
    : report_(std::move(other.report_)),
      name_(std::exchange(other.name_, {})),
      notes_(std::move(other.notes_)),
      size_(other.size_) {}

ReportDraft::~ReportDraft() {
    if (!name_.empty()) {
        std::error_code error;
        std::filesystem::remove(name_, error);
    }
}

Result<> ReportDraft::finish(std::string_view unsaved) const {
    const Failure unreadable = report_not_written(
        report_, failed_at(base::ReplaceStep::writing,
                           failure_of(std::make_error_code(std::errc::io_error))));
    std::error_code error;
    std::ifstream in(name_, std::ios::binary);
    // A draft that cannot be opened, or whose size is not what write counted, is turned down
    // before the report is touched.
    if (!in || std::filesystem::file_size(name_, error) != size_ || error) {
        return unreadable;
    }
    std::vector<char> buffer(kReadPart);
    std::uint64_t read = 0;
    // Each call asks for a full part or for what is left: a draft of 2.5 MiB comes as 1, 1 and 0.5
    // MiB.
    const auto next_part = [&]() -> std::string_view {
        const auto wanted =
            static_cast<std::streamsize>(std::min<std::uint64_t>(kReadPart, size_ - read));
        if (wanted == 0 || !in.read(buffer.data(), wanted)) {
            return {};
        }
        read += static_cast<std::uint64_t>(wanted);
        return {buffer.data(), static_cast<std::size_t>(wanted)};
    };
    Result<> written;
    if (unsaved.empty()) {
        written = write_run_report(report_, next_part);
    } else {
        NotedReportText noted(next_part, notes_, unsaved);
        written = write_run_report(report_, [&noted] { return noted.next_part(); });
    }
    if (written && read != size_) {
        return unreadable;
    }
    return written;
}

}  // namespace picmove::engine
