#pragma once

// One row of a run, from the row-taken line to the stored or uploaded picture: acquisition, the
// empty-result test, the download failure policy, then the local store or the upload step.

#include "base/log_sink.h"
#include "config/moving_options.h"
#include "engine/report/row_report.h"
#include "engine/rewrite/package_saving.h"
#include "engine/rewrite/package_text.h"
#include "engine/run/picture_source.h"
#include "engine/run/run_gate.h"
#include "engine/run/run_observer.h"
#include "engine/run/upload_step.h"

namespace picmove::engine {

enum class RowResult {
    done,              // stored (or uploaded): counted and selected
    done_not_checked,  // uploaded, its protection not known: counted, also as not checked
    upload_failed,     // counted as done and as upload-failed, not selected
    login_lost,        // not counted: tried again once the seller has logged in anew
    removed,           // unusable and deleted from the package: selected, not counted
    kept,              // unusable and left in the list
    not_stored,        // the picture could not be written: left in the list
    not_rewritten,     // its address is nowhere in the package to be rewritten: left in the list
    stopped,           // the run was stopped before the row was finished
    held,              // the upload step holds it: it ends later, when the step settles it
};

// How a row ended: what the run counts, and what it reports of the row.
struct RowEnding {
    RowResult result = RowResult::stopped;
    RowReport report;
};

// How a row whose picture the upload step took ended.
RowEnding upload_ending(UploadEnd end);

class RowHandler {
  public:
    // Everything passed outlives the handler; the options are read at the moment they are used.
    RowHandler(const PictureSource& source, PackageText& package, package::PackagePlace place,
               const config::OptionsView& options, RunGate& gate, const RunHooks& hooks,
               base::LogSink log);

    RowEnding handle(const RowInHand& row) const;

  private:
    // The download failure policy for a row whose picture failed the test: nothing when the row
    // has ended (its result in ended), else the picture the row goes on with.
    std::optional<Picture> apply_failure_policy(const RowInHand& row,
                                                const std::optional<FailureReason>& why,
                                                RowEnding& ended) const;
    // why: the reason its picture was unusable, told on the line after the row's own.
    RowEnding remove_row(const RowInHand& row, const std::optional<FailureReason>& why) const;
    void log_reason(const RowInHand& row, const std::optional<FailureReason>& why) const;
    RowEnding store(const RowInHand& row, const Picture& picture) const;
    RowEnding upload(const RowInHand& row, const Picture& picture) const;

    const PictureSource& source_;
    PackageText& package_;
    package::PackagePlace place_;
    const config::OptionsView& options_;
    RunGate& gate_;
    const RunHooks& hooks_;
    base::LogSink log_;
};

}  // namespace picmove::engine
