#include "ui/bridge/queued_run_observer.h"

#include <memory>
#include <utility>

namespace picmove::ui {

QueuedRunObserver::QueuedRunObserver(QObject* receiver, base::LogSink log,
                                     std::function<void(const std::vector<int>&)> rows_finished,
                                     std::function<void(engine::RunEnd)> run_ended,
                                     std::function<void()> login_expired)
    : receiver_(receiver),
      log_(std::move(log)),
      rows_finished_(std::move(rows_finished)),
      run_ended_(std::move(run_ended)),
      login_expired_(std::move(login_expired)) {}

void QueuedRunObserver::log(std::string_view message) {
    log_(message);
}

void QueuedRunObserver::row_finished(int position) {
    std::lock_guard lock(finished_guard_);
    finished_.push_back(position);
    if (!hand_over_posted_) {
        hand_over_posted_ = true;
        QMetaObject::invokeMethod(
            receiver_, [this] { hand_over_finished_rows(); }, Qt::QueuedConnection);
    }
}

void QueuedRunObserver::login_expired() {
    QMetaObject::invokeMethod(
        receiver_, [this] { login_expired_(); }, Qt::QueuedConnection);
}

// The end of a run is posted after its last row, so the rows always reach the window first. It
// travels behind a pointer, as a queued call may copy what it carries.
void QueuedRunObserver::run_ended(engine::RunEnd end) {
    QMetaObject::invokeMethod(
        receiver_,
        [this, end = std::make_shared<engine::RunEnd>(std::move(end))] {
            run_ended_(std::move(*end));
        },
        Qt::QueuedConnection);
}

void QueuedRunObserver::hand_over_finished_rows() {
    std::vector<int> rows;
    {
        std::lock_guard lock(finished_guard_);
        rows.swap(finished_);
        hand_over_posted_ = false;
    }
    rows_finished_(rows);
}

}  // namespace picmove::ui
