#pragma once

// The seam through which the image-space client joins a run: the row a worker holds, the upload
// step it hands that row to, and what becomes of a picture that the marketplace protects.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/log_sink.h"
#include "engine/report/failure_reason.h"
#include "engine/rewrite/package_text.h"

namespace picmove::engine {

struct Picture;

// The row a worker holds.
struct RowInHand {
    int thread = 0;  // worker number, 1-based
    int row = 0;     // 1-based
    int row_total = 0;
    std::string row_text;  // GBK: marker and address
    char marker() const { return row_text.empty() ? '\0' : row_text[0]; }
    std::string address() const;  // the row text from its second byte, at most 1000 bytes
};

enum class UploadOutcome {
    uploaded,  // the row is finished: counted as done and selected
    // Uploaded and rewritten like an unprotected picture, but its protection could not be
    // checked: counted as done and as not checked, and selected.
    uploaded_not_checked,
    failed,  // both attempts failed: counted as done and as upload-failed, left unselected
    // Uploaded, but the package holds the row's address nowhere to point it at the upload: the
    // picture has not been moved. Not counted as done, left in the list.
    not_rewritten,
    // The marketplace no longer takes the login: the row is not counted and is tried again after
    // the seller logs in anew.
    login_lost,
    stopped,  // the run was stopped before anything went up
    // Uploaded, but what becomes of the row cannot be decided yet: the step keeps it, and the
    // row ends when settle_held gives it back.
    held,
};

// What became of one row's upload.
struct UploadEnd {
    // An outcome alone converts: most ends have nothing more to tell.
    UploadEnd(UploadOutcome ended = UploadOutcome::failed) : outcome(ended) {}
    UploadEnd(UploadOutcome ended, std::string new_address, bool before = false)
        : outcome(ended), address(std::move(new_address)), reused(before) {}

    UploadOutcome outcome;
    std::string address;   // where the package points the row now
    bool reused = false;   // the picture went up before, and not with this row
    bool emptied = false;  // the marketplace protects it: its address went from the package
    std::optional<FailureReason> why;  // why it failed or was emptied
};

// A held row that has ended.
struct SettledRow {
    RowInHand row;
    UploadEnd end;
};

// The upload step of a row when the run uploads into the image space: upload, protection check
// and rewrite (or the protected-picture handling), with its log lines.
class UploadStep {
  public:
    virtual ~UploadStep() = default;
    // A run that uploads is about to start its workers; what the step says once a run begins
    // here.
    virtual void run_starting(const base::LogSink& /*log*/) {}
    virtual UploadEnd upload_row(const RowInHand& row, const Picture& picture, PackageText& package,
                                 const base::LogSink& log, const std::atomic<bool>& stop) = 0;
    // The rows this step held that can be decided now; at the run's end (after a stop too),
    // every row it holds. Called by the workers between rows, and by the last worker once no row
    // is left to take.
    virtual std::vector<SettledRow> settle_held(bool /*run_end*/) { return {}; }
    // Every worker of the run is through with its rows and the held ones are settled, before the
    // run's end or stop goes on: what the step holds for the length of a run is let go.
    virtual void run_ended() {}
};

struct RunHooks {
    // Without one, a run that uploads counts every picture as an upload that failed.
    UploadStep* upload = nullptr;
};

// Asks the image space to delete an uploaded picture by its file id; its answer is not awaited
// for anything.
using ImageSpaceDelete = std::function<void(std::string_view file_id)>;

struct ProtectedPicture {
    int thread = 0;  // worker number
    int row = 0;     // 1-based row number
    int row_total = 0;
    std::string file_id;   // from the upload answer
    std::string row_text;  // GBK: the row's marker and address
};

// A picture the marketplace protects cannot be shown from the seller's image space: the line says
// so, the uploaded copy goes from the image space and the address from the package.
void handle_protected_picture(const ProtectedPicture& picture, PackageText& package,
                              const ImageSpaceDelete& remove, const base::LogSink& log);

}  // namespace picmove::engine
