#include "ui/windows/run_controls.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "base/system/large_pages.h"
#include "engine/report/completion_texts.h"
#include "engine/report/run_report.h"
#include "engine/run/run_progress.h"
#include "package/package_file.h"
#include "ui/bridge/qt_text.h"
#include "ui/bridge/user_messages.h"
#include "ui/widgets/address_list_view.h"
#include "ui/widgets/log_box.h"
#include "ui/windows/completion_window.h"
#include "ui/windows/package_state.h"

namespace picmove::ui {
namespace {

constexpr int kRefreshEveryMs = 250;
constexpr const char* kNoPackage = "还未选择数据包或未点添加到列表！";

}  // namespace

RunControls::RunControls(const RunPageControls& controls, PackageState& package,
                         const config::OptionsView& options, UserMessages& messages,
                         net::Network& network,
                         std::function<void(const std::vector<int>&)> remove_rows, QObject* parent)
    : QObject(parent),
      controls_(controls),
      package_(package),
      options_(options),
      messages_(messages),
      network_(network),
      remove_rows_(std::move(remove_rows)),
      observer_(
          this, controls.log->sink(),
          [this](const std::vector<int>& positions) { add_finished_rows(positions); },
          [this](engine::RunEnd end) { end_run(std::move(end)); }, [this] { log_in_again(); }) {
    connect(controls_.start, &QPushButton::clicked, this, &RunControls::start);
    connect(controls_.pause, &QPushButton::clicked, this, &RunControls::pause_or_continue);
    connect(controls_.stop, &QPushButton::clicked, this, &RunControls::stop);
    connect(controls_.rows, &AddressListView::rowsRemovedAt, this,
            &RunControls::forget_removed_rows);
    connect(controls_.rows, &AddressListView::cleared, this, &RunControls::forget_all_rows);
    refresh_timer_.setInterval(kRefreshEveryMs);
    connect(&refresh_timer_, &QTimer::timeout, this, &RunControls::refresh);
}

// The workers are joined before the object goes, so no queued report can reach it half-gone.
RunControls::~RunControls() {
    run_.reset();
}

void RunControls::set_login(std::function<bool()> login) {
    login_ = std::move(login);
}

void RunControls::set_hooks(engine::RunHooks hooks) {
    hooks_ = std::move(hooks);
}

void RunControls::start() {
    if (running_) {
        return;
    }
    const config::MovingOptions options = options_.current();
    const bool no_package =
        controls_.rows->row_count() == 0 || controls_.path_box->text().trimmed().isEmpty();
    if (no_package && options.links == config::LinkHandling::keep) {
        messages_.inform(kNoticeCaption, kNoPackage);
        return;
    }
    const std::filesystem::path package_path(controls_.path_box->text().toStdU16String());
    // Saving any other text, or over a file changed since, would throw the seller's work away.
    if (!package_.stamp || !package::is_unchanged(*package_.stamp, package_path)) {
        messages_.inform(kNoticeCaption, kListPackageAgain);
        return;
    }
    if (package_.text_after_zero) {
        messages_.inform(kNoticeCaption, kPackageTextAfterZero);
        return;
    }
    package::PackagePlace place = package_.place;
    place.file = package_path;
    if (const Result<> startable = engine::check_run_start(place, package_.stamp, options);
        !startable) {
        messages_.inform(kNoticeCaption, startable.reason());
        return;
    }
    if (options.upload && login_ && !login_()) {
        return;
    }

    std::vector<std::string> rows;
    const int row_total = controls_.rows->row_count();
    rows.reserve(static_cast<std::size_t>(row_total));
    list_position_.clear();
    finished_in_run_.clear();
    for (int position = 0; position < row_total; ++position) {
        rows.push_back(controls_.rows->row_text(position));
        list_position_.push_back(position);
    }
    // Rows the seller selected before the start stay selected while the run lasts; only the rows
    // the run finishes leave the list at its end.
    finished_rows_ = SelectedRows(controls_.rows->selected_positions());
    finished_rows_shown_ = true;
    // The previous run's threads are joined before the package text it worked on goes.
    run_.reset();
    package_text_ = std::make_unique<engine::PackageText>(std::move(package_.text));
    std::filesystem::path report = engine::run_report_path(place);
    run_ = std::make_unique<engine::ProcessingRun>(
        engine::RunSetup{std::move(rows), place, *package_text_, options_, network_, observer_,
                         hooks_, std::move(report)},
        package_.stamp);
    last_end_.reset();
    stopping_ = false;
    set_running(true);
    run_->start();
    show_progress();
    refresh_timer_.start();
}

void RunControls::pause_or_continue() {
    // The caption decides, not the run: a stop while paused leaves "继续" on the button.
    if (controls_.pause->text() == QStringLiteral("暂停")) {
        if (run_) {
            run_->pause();
        }
        controls_.pause->setText(QStringLiteral("继续"));
        return;
    }
    if (options_.current().upload && login_) {
        // Whatever the answer: the seller may only have wanted to renew the session.
        login_();
    }
    if (run_) {
        run_->resume();
    }
    controls_.pause->setText(QStringLiteral("暂停"));
}

void RunControls::log_in_again() {
    if (!running_ || stopping_ || !run_) {
        return;
    }
    // The run has paused itself; it stays paused until the seller logs in anew, and "继续" or
    // "停止" are there for a seller who cancels the login window.
    controls_.pause->setText(QStringLiteral("继续"));
    if (login_ && login_() && running_ && !stopping_) {
        run_->resume();
        controls_.pause->setText(QStringLiteral("暂停"));
    }
}

void RunControls::stop() {
    const UserMessages::Answer answer = messages_.ask(kStopCaption, kStopQuestion);
    if (answer == UserMessages::Answer::cancel || !running_ || stopping_) {
        return;
    }
    const auto choice = answer == UserMessages::Answer::yes
                            ? engine::ProcessingRun::StopChoice::save
                            : engine::ProcessingRun::StopChoice::discard;
    // A run that completed while the question was open has saved already.
    if (!run_->stop(choice)) {
        return;
    }
    stopping_ = true;
    controls_.pause->setEnabled(false);
    controls_.stop->setEnabled(false);
}

void RunControls::add_finished_rows(const std::vector<int>& run_positions) {
    for (const int run_position : run_positions) {
        if (run_position < 0 || run_position >= static_cast<int>(list_position_.size())) {
            continue;
        }
        finished_in_run_.push_back(run_position);
        const int position = list_position_[static_cast<std::size_t>(run_position)];
        if (position >= 0) {
            finished_rows_.add(position);
            finished_rows_shown_ = false;
        }
    }
}

void RunControls::forget_removed_rows(const std::vector<int>& removed) {
    move_up_after_removal(list_position_, removed);
    finished_rows_.remove_rows(removed);
}

void RunControls::forget_all_rows() {
    list_position_.assign(list_position_.size(), -1);
    finished_rows_.clear();
    finished_rows_shown_ = true;
}

void RunControls::refresh() {
    show_finished_rows();
    show_progress();
}

void RunControls::show_finished_rows() {
    if (!finished_rows_shown_) {
        controls_.rows->select_only(finished_rows_.ranges());
        finished_rows_shown_ = true;
    }
}

void RunControls::end_run(engine::RunEnd end) {
    controls_.log->write_waiting_lines();
    refresh_timer_.stop();
    show_progress();
    show_finished_rows();
    // By position, not by text: of two rows whose texts differ only in letter case, the one that
    // failed stays for the next run.
    std::vector<int> finished;
    for (const int run_position : finished_in_run_) {
        if (const int position = list_position_[static_cast<std::size_t>(run_position)];
            position >= 0) {
            finished.push_back(position);
        }
    }
    std::sort(finished.begin(), finished.end());
    finished.erase(std::unique(finished.begin(), finished.end()), finished.end());
    finished_in_run_.clear();
    controls_.rows->set_failure_reasons(failure_reasons(end.rows, finished));
    // The list holds the reasons of the rows that failed now, and the completion window needs
    // the counts and paths alone: a big run's reports would stay until the next run otherwise.
    end.rows = engine::RowReports();
    // No row finishes any more; the removal below need not move the run's positions.
    list_position_.clear();
    finished_rows_.clear();
    // The run's threads are through: the text comes back, without a copy beside it, and all the
    // run kept goes now, not at the next start; its memory goes back to the system with it.
    package_.text = package_text_->take_text();
    run_.reset();
    package_text_.reset();
    base::return_free_memory();
    if (end.save && *end.save && (*end.save)->stamp) {
        package_.stamp = (*end.save)->stamp;
    }
    last_end_ = std::move(end);
    const engine::RunEnd& ended = *last_end_;
    const bool save_failed = ended.save && !*ended.save;
    // Nothing of a run whose save failed reached the file: every row waits for the next try.
    if (ended.kind != engine::RunEndKind::stopped && !save_failed) {
        remove_rows_(finished);
    }
    set_running(false);
    if (save_failed) {
        messages_.inform(kNoticeCaption, std::string(kPackageNotSaved) + ended.save->reason());
    }
    if (ended.kind != engine::RunEndKind::stopped) {
        controls_.completion->click();
    }
    emit runEnded();
}

// The failed rows that stay in the list, by their position in it now, with the reason in the
// seller's words; the reasons of an earlier run go with them.
std::vector<std::pair<int, std::string>> RunControls::failure_reasons(
    const engine::RowReports& reports, const std::vector<int>& finished) const {
    std::vector<std::pair<int, std::string>> reasons;
    const std::size_t count = std::min(reports.size(), list_position_.size());
    for (std::size_t run_position = 0; run_position < count; ++run_position) {
        const engine::FailureReason* why = reports.why(run_position);
        const int position = list_position_[run_position];
        if (reports.outcome(run_position) == engine::RowOutcome::failed && why != nullptr &&
            position >= 0 && !std::binary_search(finished.begin(), finished.end(), position)) {
            reasons.emplace_back(position, engine::reason_words(*why));
        }
    }
    return reasons;
}

void RunControls::set_running(bool running) {
    running_ = running;
    for (QWidget* control :
         {static_cast<QWidget*>(controls_.start), static_cast<QWidget*>(controls_.list),
          static_cast<QWidget*>(controls_.choose), static_cast<QWidget*>(controls_.rows)}) {
        control->setEnabled(!running);
    }
    controls_.pause->setEnabled(running);
    controls_.stop->setEnabled(running);
    controls_.exclude->setEnabled(true);
}

void RunControls::show_progress() {
    if (run_) {
        emit progressChanged(qt_text(engine::progress_text(
            run_->counts(), run_->elapsed(), run_->moving(), run_->in_hand_may_take())));
    }
}

void RunControls::fill_completion_window(CompletionWindow* window) {
    if (!last_end_ || window == nullptr) {
        return;
    }
    const config::MovingOptions options = options_.current();
    const engine::CompletionTexts texts =
        engine::completion_texts(*last_end_, options.upload, options.failure_policy);
    window->show_figures(qt_text(texts.total), qt_text(texts.done), qt_text(texts.failed),
                         qt_text(texts.note));
    if (last_end_->report) {
        window->offer_report();
        // The window may outlive this run's figures: it keeps its own report.
        connect(window, &CompletionWindow::reportRequested, this,
                [this, report = *last_end_->report] { open_report(report); });
    }
}

// A report that could not be written still has its button: the seller who clicks it learns why,
// which a button turned off would not say.
void RunControls::open_report(const Result<std::filesystem::path>& report) {
    if (!report) {
        messages_.inform(kNoticeCaption, std::string(kReportNotWritten) + report.reason());
        return;
    }
    emit reportRequested(QString::fromStdU16String(report->u16string()));
}

}  // namespace picmove::ui
