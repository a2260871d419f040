/*
 * Carries a run from its checks to its report. Worker threads take rows, have them handled and
 * account for the endings in shared counters and reports; the worker that finishes last then
 * completes the run, unless a stop came first and a thread of its own ends it. The exchange on
 * phase_ decides between the two, so that one of them alone does the ending. Either way the row
 * texts are let go before a save, and the report is finished after it.
 */
#include "engine/run/processing_run.h"

#include <algorithm>
#include <cstdint>

#include "base/files/durable_file.h"
#include "base/files/replaced_file.h"
#include "base/files/temporary_files.h"
#include "base/system/large_pages.h"
#include "base/text/path_text.h"
#include "engine/report/run_report.h"
#include "engine/rewrite/file_texts.h"
#include "engine/run/local_store.h"
#include "net/network.h"

namespace picmove::engine {

Result<> check_run_start(const package::PackagePlace& place,
                         const std::optional<package::PackageStamp>& listed,
                         const config::MovingOptions& options) {
    if (listed && !listed->whole) {
        return Failure{std::string(kNotDecodedWhole)};
    }
    // What would fail only at the save, or on every row, is told now with its cause, before
    // anything is downloaded.
    const std::optional<std::filesystem::path> file = base::file_behind_links(place.file);
    if (!file) {
        return Failure{"无法找到符号链接 " + base::utf8_of(place.file) + " 所指的文件"};
    }
    if (base::is_write_protected(*file)) {
        return Failure{"数据包 " + base::utf8_of(*file) +
                       " 是只读文件，处理结果无法保存，请去掉只读属性后再处理！"};
    }
    if (Result<> writable =
            base::check_takes_new_files(file->parent_path(), base::temporary_beside(*file));
        !writable) {
        return Failure{with_reason("数据包所在的文件夹 " + base::utf8_of(file->parent_path()) +
                                       " 无法写入，处理结果无法保存",
                                   writable.failure())};
    }
    if (options.upload) {
        return {};
    }
    if (!picture_folder_fits_package(place)) {
        return Failure{std::string(kPictureFolderNotGbk)};
    }
    // The run makes a missing picture folder in its parent.
    const std::filesystem::path pictures = picture_folder(place);
    std::error_code error;
    const bool exists = std::filesystem::exists(pictures, error);
    const std::filesystem::path folder = exists ? pictures : pictures.parent_path();
    // The probe has to sit in the folder under test: beside a made-up file inside an existing
    // picture folder, or beside the missing folder itself, which means in its parent.
    const std::filesystem::path probe =
        exists ? base::temporary_beside(pictures / "picture") : base::temporary_beside(pictures);
    if (Result<> writable = base::check_takes_new_files(folder, probe); !writable) {
        return Failure{with_reason("图片文件夹 " + base::utf8_of(pictures) + " 无法写入图片",
                                   writable.failure())};
    }
    return {};
}

SaveSwitches save_switches(const config::MovingOptions& options) {
    SaveSwitches switches;
    switches.backup = options.backup;
    switches.tmall536 = options.tmall536;
    switches.cleanup.hyperlinks = options.links;
    switches.cleanup.link_target = options.replacement_link;
    switches.cleanup.clear_main_image_links = options.clear_main_image_links;
    switches.cleanup.clear_alt_texts = options.clear_alt_texts;
    return switches;
}

// row_total_ and reports_ take their size from setup_.rows and must be set up before row_texts_
// moves it away; members are initialised in the order of their declaration, so the class has to
// keep that order.
ProcessingRun::ProcessingRun(RunSetup setup, std::optional<package::PackageStamp> listed)
    : setup_(std::move(setup)),
      listed_(std::move(listed)),
      source_(setup_.network, setup_.place, gate_),
      rows_(source_, setup_.package, setup_.place, setup_.options, gate_, setup_.hooks,
            [observer = &setup_.observer](std::string_view message) { observer->log(message); }),
      row_total_(static_cast<int>(setup_.rows.size())),
      row_taken_at_(std::max(kWorkers, kUploadWorkers)),
      reports_(setup_.rows.size()),
      row_texts_(std::move(setup_.rows)) {
    base::return_free_memory();
    // There is a slot for each worker of the larger crew, as start picks the number only later;
    // unused slots stay at kNoRowHeld and are passed over.
    for (auto& taken_at : row_taken_at_) {
        taken_at = kNoRowHeld;
    }
}

// Only a running phase is turned into stopping, so the last worker then skips the save; a
// completion already begun is waited for by the join. The observer's run_ended is called on one of
// the threads joined here, so the run must not be destroyed inside that call.
ProcessingRun::~ProcessingRun() {
    Phase running = Phase::running;
    phase_.compare_exchange_strong(running, Phase::stopping);
    gate_.stop();
    // A stop under way joins the workers itself.
    if (stopper_.joinable()) {
        stopper_.join();
    }
    for (auto& worker : workers_) {
        if (worker.joinable()) {
            worker.join();
        }
    }
}

// worker_count_, started_ and phase_ must be set before the first thread starts: a worker that
// finds no row can reach complete at once, which relies on them.
void ProcessingRun::start() {
    const config::MovingOptions options = setup_.options.current();
    worker_count_ = options.upload ? kUploadWorkers : kWorkers;
    setup_.package.set_escaped_slashes(options.tmall536);
    if (!options.upload && row_total_ > 0) {
        create_picture_folder(setup_.place);
    }
    if (options.upload && setup_.hooks.upload != nullptr) {
        setup_.hooks.upload->run_starting(
            [this](std::string_view message) { setup_.observer.log(message); });
    }
    started_ = std::chrono::steady_clock::now();
    phase_ = Phase::running;
    for (int thread = 1; thread <= worker_count_; ++thread) {
        workers_.emplace_back([this, thread] { work(thread); });
    }
}

void ProcessingRun::pause() {
    gate_.pause();
}

// Flag and count change before the gate opens, so a worker that wakes up sees the new count for
// its next row, and a later lost login is announced again.
void ProcessingRun::resume() {
    awaiting_login_ = false;
    ++resumes_;
    gate_.resume();
}

// Gives a row number from 1, or 0 when none is left. Rows put back after a lost login go first,
// the latest of them first.
int ProcessingRun::take_row() {
    {
        const std::lock_guard lock(retry_mutex_);
        if (!retry_rows_.empty()) {
            const int row = retry_rows_.back();
            retry_rows_.pop_back();
            return row;
        }
    }
    // The exchange raises the counter only while it is below the total: with 3 rows, a counter of
    // 2 gives row 3 and a counter of 3 gives 0. When another worker was quicker, taken is reloaded
    // and checked again.
    int taken = next_row_.load();
    do {
        if (taken >= row_total_) {
            return 0;
        }
    } while (!next_row_.compare_exchange_weak(taken, taken + 1));
    return taken + 1;
}

void ProcessingRun::wait_for_login(int row, int resumes) {
    if (resumes != resumes_.load()) {
        // The row went up with a login the seller has replaced since: it waits for no new one.
        const std::lock_guard lock(retry_mutex_);
        retry_rows_.push_back(row);
        return;
    }
    // Paused before the row is put back, so that no worker takes it up with the old login.
    gate_.pause();
    // Several workers may lose the same login at once; the exchange lets the first alone log it
    // and tell the observer.
    const bool first = !awaiting_login_.exchange(true);
    {
        const std::lock_guard lock(retry_mutex_);
        retry_rows_.push_back(row);
    }
    if (first) {
        setup_.observer.log(
            "  图片空间不再接受这次登录，处理已暂停：请重新登录图片空间后继续，"
            "未能上传的图片会重新上传\r\n");
        setup_.observer.login_expired();
    }
}

void ProcessingRun::work(int thread) {
    while (gate_.pass()) {
        settle_held(false);
        const int row = take_row();
        // A worker may leave while another holds a row that will come back: whoever puts a row
        // back loops and takes from retry_rows_ itself, so the row is not stranded.
        if (row == 0) {
            break;
        }
        const int resumes = resumes_.load();
        auto& taken_at = row_taken_at_[static_cast<std::size_t>(thread - 1)];
        taken_at = std::chrono::steady_clock::now().time_since_epoch().count();
        const RowInHand held{thread, row, row_total_,
                             std::string(row_texts_[static_cast<std::size_t>(row - 1)])};
        RowEnding ending = rows_.handle(held);
        if (ending.result == RowResult::login_lost) {
            wait_for_login(row, resumes);
        } else {
            account(row, std::move(ending));
        }
        taken_at = kNoRowHeld;
    }
    // With 3 workers the additions return 0, 1 and 2, so the last alone goes on. After a stop it
    // still settles the held rows, while complete returns at once.
    if (finished_workers_.fetch_add(1) + 1 == worker_count_) {
        // Every other worker is through: what the upload step still holds ends now, whether the
        // run completes or stops.
        settle_held(true);
        if (setup_.hooks.upload != nullptr) {
            setup_.hooks.upload->run_ended();
        }
        complete(thread);
    }
}

void ProcessingRun::settle_held(bool run_end) {
    if (setup_.hooks.upload == nullptr) {
        return;
    }
    for (SettledRow& settled : setup_.hooks.upload->settle_held(run_end)) {
        account(settled.row.row, upload_ending(std::move(settled.end)));
    }
}

void ProcessingRun::account(int row, RowEnding ending) {
    const auto index = static_cast<std::size_t>(row - 1);
    // Noted ahead of the return for held rows: such a row comes here first as held and later with
    // its settled ending, and the first report is not kept.
    if (ending.report.entry_address_asked) {
        reports_.note_entry_address_asked(index);
    }
    if (ending.result == RowResult::held) {
        return;
    }
    if (ending.report.outcome == RowOutcome::protected_emptied) {
        ++protected_;
    }
    reports_.keep(index, std::move(ending.report));
    // A failed upload counts both as done and as a failed upload; a removed row counts as failed,
    // yet is told as finished like a done one. The observer counts rows from 0, hence row - 1.
    switch (ending.result) {
        case RowResult::done:
            ++done_;
            setup_.observer.row_finished(row - 1);
            break;
        case RowResult::done_not_checked:
            ++done_;
            ++not_checked_;
            setup_.observer.row_finished(row - 1);
            break;
        case RowResult::upload_failed:
            ++done_;
            ++upload_failed_;
            break;
        case RowResult::removed:
            ++failed_;
            setup_.observer.row_finished(row - 1);
            break;
        case RowResult::kept:
        case RowResult::not_stored:
        case RowResult::not_rewritten:
            ++failed_;
            break;
        case RowResult::login_lost:
        case RowResult::held:
        case RowResult::stopped:
            break;
    }
}

void ProcessingRun::complete(int thread) {
    Phase running = Phase::running;
    // A stop that came first ends the run its own way.
    if (!phase_.compare_exchange_strong(running, Phase::completing)) {
        return;
    }
    RunEnd end;
    end.counts = counts();
    // Whatever is not done counts as failed here: 10 rows with 7 done give 3, whatever failed_
    // came to.
    end.counts.failed = row_total_ - end.counts.done;
    std::optional<Result<ReportDraft>> draft = let_rows_go(end);
    const base::LogSink log = [this](std::string_view message) { setup_.observer.log(message); };
    end.save =
        save_at_run_end(setup_.package, save_switches(setup_.options.current()),
                        {thread, end.counts.done, end.counts.failed}, setup_.place, listed_, log);
    finish_report(end, std::move(draft));
    note_end();
    phase_ = Phase::ended;
    end.rows = std::move(reports_);
    setup_.observer.run_ended(std::move(end));
}

// Returns without waiting for the workers; false means that the phase was not running, as during a
// completion or an earlier stop.
bool ProcessingRun::stop(StopChoice choice) {
    Phase running = Phase::running;
    if (!phase_.compare_exchange_strong(running, Phase::stopping)) {
        return false;
    }
    gate_.stop();
    stopper_ = std::jthread([this, choice] { finish_stop(choice); });
    return true;
}

void ProcessingRun::finish_stop(StopChoice choice) {
    for (auto& worker : workers_) {
        worker.join();
    }
    RunEnd end;
    end.counts = counts();
    // The failed count of a stopped run is 0, as the completion window has always shown it; what
    // the rows came to goes beside it.
    end.stopped_rows =
        StoppedRows{end.counts.failed, row_total_ - end.counts.done - end.counts.failed};
    // Cleared only after stopped_rows has taken it: 10 rows with 6 done and 1 failed give
    // StoppedRows{1, 3}.
    end.counts.failed = 0;
    std::optional<Result<ReportDraft>> draft = let_rows_go(end);
    if (choice == StopChoice::save) {
        end.kind = RunEndKind::stopped_and_saved;
        const base::LogSink log = [this](std::string_view message) {
            setup_.observer.log(message);
        };
        end.save = save_at_stop(setup_.package, save_switches(setup_.options.current()),
                                {row_total_, end.counts.done}, setup_.place, listed_, log);
    } else {
        end.kind = RunEndKind::stopped;
    }
    finish_report(end, std::move(draft));
    note_end();
    phase_ = Phase::ended;
    end.rows = std::move(reports_);
    setup_.observer.run_ended(std::move(end));
}

RunCounts ProcessingRun::counts() const {
    return {row_total_,          done_.load(),     failed_.load(), upload_failed_.load(),
            not_checked_.load(), protected_.load()};
}

// A negative ended_after_ means that the run has not ended and the time is worked out live, less
// the pauses; afterwards the noted value is given.
std::chrono::steady_clock::duration ProcessingRun::elapsed() const {
    if (const auto ended = ended_after_.load(); ended >= 0) {
        return std::chrono::steady_clock::duration(ended);
    }
    const auto now = std::chrono::steady_clock::now();
    return now - started_ - gate_.paused_time(now);
}

bool ProcessingRun::moving() const {
    return ended_after_.load() < 0 && !gate_.paused() && phase_.load() == Phase::running;
}

// The longest time that the rows in hand may still need by the transfer limit; zero when there is
// no limit or no row in hand.
std::chrono::steady_clock::duration ProcessingRun::in_hand_may_take() const {
    using Duration = std::chrono::steady_clock::duration;
    // Beyond a year a limit is none in practice, and the count stays far from overflow.
    constexpr std::uint64_t kMostSeconds = 365ULL * 24 * 60 * 60;
    const std::uint64_t limit_seconds =
        std::min(setup_.network.settings().max_transfer_time, kMostSeconds);
    if (limit_seconds == 0) {
        return {};
    }
    const Duration limit = std::chrono::seconds(limit_seconds);
    const Duration now = std::chrono::steady_clock::now().time_since_epoch();
    Duration longest{};
    for (const auto& taken_at : row_taken_at_) {
        const auto taken = taken_at.load();
        if (taken == kNoRowHeld) {
            continue;
        }
        const Duration held = now - Duration(taken);
        // With a limit of 60 s, a row held for 20 s has 40 s left, while one held for 70 s has
        // outlasted one transfer and is allowed the full 60 s for a further one.
        longest = std::max(longest, held < limit ? limit - held : limit);
    }
    return longest;
}

// elapsed still works live here because ended_after_ is negative until this assignment; from then
// on the time stands still and moving() is false.
void ProcessingRun::note_end() {
    ended_after_ = elapsed().count();
}

// Needs all workers through. The summary and the draft read the row texts, so both come before the
// texts are dropped. No draft means that no report was asked for; a failed Result means that
// writing it failed.
std::optional<Result<ReportDraft>> ProcessingRun::let_rows_go(RunEnd& end) {
    end.hosts = summary_by_host(row_texts_, reports_);
    std::optional<Result<ReportDraft>> draft;
    if (setup_.report) {
        RunReportText text(row_texts_, reports_);
        draft.emplace(ReportDraft::write(*setup_.report, text));
    }
    reports_.forget_new_addresses();
    row_texts_ = {};
    base::return_free_memory();
    return draft;
}

void ProcessingRun::finish_report(RunEnd& end, std::optional<Result<ReportDraft>> draft) {
    if (!draft) {
        return;
    }
    // A draft that could not be written brings its failure along to here and is logged like a
    // failure to finish; the result of the save stands either way.
    const Result<> written =
        *draft ? (*draft)->finish(unsaved_addresses_note(end.save)) : Result<>(draft->failure());
    draft.reset();
    if (!written) {
        setup_.observer.log("  搬家报告无法保存：" + written.reason() + "\r\n");
        end.report = written.failure();
        return;
    }
    setup_.observer.log("  搬家报告已保存到 " + base::utf8_of(*setup_.report) + "\r\n");
    end.report = *setup_.report;
}

}  // namespace picmove::engine
