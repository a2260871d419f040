#pragma once

// What a processing run reports while it lasts and when it ends. The window turns the reports into
// queued calls on its own thread; the command line prints them.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/report/host_summary.h"
#include "engine/report/row_reports.h"
#include "engine/rewrite/package_saving.h"

namespace picmove::engine {

struct RunCounts {
    int row_total = 0;
    // Rows stored or uploaded, plus rows whose upload failed.
    int done = 0;
    // While the run lasts: rows that ended without their picture moved. At the end of a run:
    // row total minus done; 0 after a stop, which does not compute it.
    int failed = 0;
    int upload_failed = 0;
    // Uploaded pictures whose protection could not be checked, kept as unprotected ones.
    int not_checked = 0;
    // Uploaded pictures the marketplace protects: emptied in the package (counted in done).
    int protected_emptied = 0;
};

enum class RunEndKind {
    completed,          // every row taken; clean-ups and the end-of-run save done
    stopped_and_saved,  // the stop question answered "是"
    stopped,            // answered "否": nothing saved
};

// The rows a stop left behind, which the counts of a stopped run do not tell.
struct StoppedRows {
    int failed = 0;       // ended without their picture moved before the stop
    int not_reached = 0;  // never taken, or cut short by the stop
};

struct RunEnd {
    RunEndKind kind = RunEndKind::completed;
    RunCounts counts;
    std::optional<SaveResult> save;  // not for a stop without saving
    // What became of each row, by its position in the list as the run started.
    RowReports rows{};
    // The rows by the host their pictures came from.
    std::vector<HostSummary> hosts{};
    // The run report that was written, or why it was not; nothing when the run wrote none.
    std::optional<Result<std::filesystem::path>> report = std::nullopt;
    // Only for a stop.
    std::optional<StoppedRows> stopped_rows = std::nullopt;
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
    // The marketplace no longer takes the login: the run has paused itself, and the rows it
    // could not upload wait for the next resume. The seller logs in anew, then the run is
    // resumed, or it is stopped.
    virtual void login_expired() = 0;
    // The end is handed over: a big run's reports of its rows are not worth a copy.
    virtual void run_ended(RunEnd end) = 0;
};

}  // namespace picmove::engine
