#pragma once

// A processing run: worker threads take the rows one by one, move each picture and rewrite its
// address in the package text; the last worker to run out of rows runs the completion sequence
// (clean-ups, 5.36 encoding, completion line, save). A run can be paused, continued and stopped;
// a stop either saves what is finished or ends the run without saving.
//
// The workers read the row texts from the copy the run was given at its start, so rows removed
// from the list while the run lasts do not shift the rows later workers read.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "config/moving_options.h"
#include "engine/report/report_draft.h"
#include "engine/report/row_texts.h"
#include "engine/rewrite/package_saving.h"
#include "engine/rewrite/package_text.h"
#include "engine/run/picture_source.h"
#include "engine/run/row_handling.h"
#include "engine/run/run_gate.h"
#include "engine/run/run_observer.h"
#include "engine/run/upload_step.h"

namespace picmove::net {
class Network;
}

namespace picmove::engine {

inline constexpr int kWorkers = 5;
inline constexpr int kUploadWorkers = 2;

// Everything but the rows outlives the run.
struct RunSetup {
    std::vector<std::string> rows;  // GBK row texts, in list order
    package::PackagePlace place;
    PackageText& package;
    const config::OptionsView& options;
    net::Network& network;
    RunObserver& observer;
    RunHooks hooks;
    // Where the run report goes when the run has ended; nothing: no report.
    std::optional<std::filesystem::path> report = std::nullopt;
};

// Why a run does not start on a UTF-16 package whose bytes did not all make characters.
inline constexpr std::string_view kNotDecodedWhole =
    "数据包是UTF-16文件，但其中有无法识别的字节，无法完整读取；"
    "为免丢失数据，不会处理和保存这个数据包！";

// Whether a run with these options may start on this package, or why not (for the seller): its
// text must be the whole of the file it was listed from (listed), the package and its folder
// writable, and a run that stores locally needs a picture folder that takes files and whose path
// the package can hold.
Result<> check_run_start(const package::PackagePlace& place,
                         const std::optional<package::PackageStamp>& listed,
                         const config::MovingOptions& options);

// The clean-up, 5.36 and backup switches as the options say them now.
SaveSwitches save_switches(const config::MovingOptions& options);

class ProcessingRun {
  public:
    // listed: the package file as the text was listed from it or last saved to it; the run saves
    // over that file only, unchanged. Nothing: over whatever file is there at the end.
    explicit ProcessingRun(RunSetup setup, std::optional<package::PackageStamp> listed = {});
    // Stops a run that still goes on, without saving, and waits for all its threads.
    ~ProcessingRun();
    ProcessingRun(const ProcessingRun&) = delete;
    ProcessingRun& operator=(const ProcessingRun&) = delete;

    // Creates the picture folder when the run stores locally and starts the workers: 5, or 2 when
    // the options say to upload.
    void start();

    // Workers stop between the steps of their rows until resume. A run that uploads also pauses
    // itself when the marketplace no longer takes the login (the observer hears of it).
    void pause();
    void resume();
    bool paused() const { return gate_.paused(); }

    enum class StopChoice { save, discard };
    // Ends the workers (transfers in flight are cancelled) and then, on a thread of its own,
    // saves when asked and reports the end. False when the run has completed or is completing,
    // or a stop is already under way: nothing happens then.
    bool stop(StopChoice choice);

    // Live counts (failed: rows ended without their picture moved so far).
    RunCounts counts() const;
    int worker_count() const { return worker_count_; }
    // The time the run moved: pauses left out, and nothing after its end.
    std::chrono::steady_clock::duration elapsed() const;
    // Neither paused nor ended: the time left means something.
    bool moving() const;
    // The longest that a row a worker holds may still take: the longest one request may take (the
    // network's limit), less the time the row has been held; a row held longer than that has gone
    // on to a later request, which may take as long again. Zero when no row is held, or requests
    // have no limit.
    std::chrono::steady_clock::duration in_hand_may_take() const;

  private:
    enum class Phase { idle, running, completing, stopping, ended };

    void work(int thread);
    // The 1-based number of the row taken, or 0 when every row has been taken. Rows waiting for a
    // new login come first.
    int take_row();
    // The login is no longer taken: the run pauses and the row waits for the resume. resumes: the
    // resumes counted when the row was taken; a row that met a login replaced since just waits.
    void wait_for_login(int row, int resumes);
    // Ends the rows the upload step held that it can decide now, or every one at the run's end.
    void settle_held(bool run_end);
    // Counts a row that has ended, keeps its report and selects it when it is finished.
    void account(int row, RowEnding ending);
    void complete(int thread);
    void finish_stop(StopChoice choice);
    // The run's time stops where it ended.
    void note_end();
    // Before the save, once every worker is through: sums the rows up by host, writes the
    // report's draft when the run writes a report, and lets the rows' texts and new addresses
    // go, since the save holds the package text twice over with the rewrites beside it.
    std::optional<Result<ReportDraft>> let_rows_go(RunEnd& end);
    // After the save: the report from its draft, with what the save made of the new addresses;
    // says where it went or why not.
    void finish_report(RunEnd& end, std::optional<Result<ReportDraft>> draft);

    RunSetup setup_;
    const std::optional<package::PackageStamp> listed_;
    RunGate gate_;
    PictureSource source_;
    RowHandler rows_;
    const int row_total_;
    int worker_count_ = kWorkers;
    std::chrono::steady_clock::time_point started_;
    // By worker: when it took the row it holds, or kNoRowHeld.
    static constexpr std::chrono::steady_clock::rep kNoRowHeld =
        std::numeric_limits<std::chrono::steady_clock::rep>::min();
    std::vector<std::atomic<std::chrono::steady_clock::rep>> row_taken_at_;
    // Set once when the run has ended, before its observer hears of it.
    std::atomic<std::chrono::steady_clock::rep> ended_after_{-1};

    std::atomic<Phase> phase_{Phase::idle};
    std::atomic<int> next_row_{0};
    std::atomic<int> finished_workers_{0};
    std::atomic<int> done_{0};
    std::atomic<int> failed_{0};
    std::atomic<int> upload_failed_{0};
    std::atomic<int> not_checked_{0};
    std::atomic<int> protected_{0};
    std::atomic<bool> awaiting_login_{false};
    // How many times the run was resumed: a row taken before the last resume met the old login.
    std::atomic<int> resumes_{0};
    std::mutex retry_mutex_;
    std::vector<int> retry_rows_;  // rows to upload again after a new login
    // By row position; each row's report is kept by the one worker that finishes it, and whether
    // the entry's address was asked by the worker that got the row's picture: a row the upload
    // step held may be finished by another worker, whose report cannot know where the picture
    // came from.
    RowReports reports_;
    // The setup's rows, packed.
    RowTexts row_texts_;

    std::vector<std::jthread> workers_;
    std::jthread stopper_;
};

}  // namespace picmove::engine
