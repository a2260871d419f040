#pragma once

// What a processing run reports while it lasts and when it ends, and the hooks through which the
// image-space client joins it. The window turns the reports into queued calls on its own thread;
// the command line prints them.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "engine/package_saving.h"
#include "engine/package_text.h"
#include "text/timestamp.h"

namespace picmove::engine {

struct Picture;

struct RunCounts {
    int row_total = 0;
    // Rows stored or uploaded, plus rows whose upload failed.
    int done = 0;
    // While the run lasts: rows that ended without their picture moved. At the end of a run:
    // row total minus done; 0 after a stop, which does not compute it.
    int failed = 0;
    int upload_failed = 0;
};

enum class RunEndKind {
    completed,          // every row taken; clean-ups and the end-of-run save done
    stopped_and_saved,  // the stop question answered "是"
    stopped,            // answered "否": nothing saved
};

struct RunEnd {
    RunEndKind kind = RunEndKind::completed;
    RunCounts counts;
    std::optional<SaveResult> save;  // not for a stop without saving
};

// Called from worker threads (and, for the end of a stopped run, from the thread that waited
// for them); never from two threads at once for run_ended, which comes last of all.
class RunObserver {
  public:
    virtual ~RunObserver() = default;
    // A log message without timestamp (UTF-8, ending "\r\n").
    virtual void log(std::string_view message) = 0;
    // The row at this 0-based position of the list as the run started is finished: select it.
    virtual void row_finished(int position) = 0;
    virtual void run_ended(const RunEnd& end) = 0;
};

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
    failed,    // both attempts failed: counted as done and as upload-failed, left unselected
    stopped,   // the run was stopped meanwhile
};

// The upload step of a row when the run uploads into the image space: upload, protection check
// and rewrite (or the protected-picture handling), with its log lines.
class UploadStep {
  public:
    virtual ~UploadStep() = default;
    virtual UploadOutcome upload_row(const RowInHand& row, const Picture& picture,
                                     PackageText& package, const text::LogSink& log,
                                     const std::atomic<bool>& stop) = 0;
};

struct RunHooks {
    // Without one, a run that uploads counts every picture as an upload that failed.
    UploadStep* upload = nullptr;
    // Deletes an uploaded picture that turned out protected.
    ImageSpaceDelete delete_uploaded;
};

}  // namespace picmove::engine
