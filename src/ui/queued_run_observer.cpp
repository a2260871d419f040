/*
 * Passes a run's reports on: log lines within the calling thread, finished rows and the run's end
 * through the receiver's event loop.
 */
#include "ui/queued_run_observer.h"

namespace picmove::ui {

QueuedRunObserver::QueuedRunObserver(QObject* receiver, text::LogSink log,
                                     std::function<void(int)> row_finished,
                                     std::function<void(const engine::RunEnd&)> run_ended)
    : receiver_(receiver),
      log_(std::move(log)),
      row_finished_(std::move(row_finished)),
      run_ended_(std::move(run_ended)) {}

void QueuedRunObserver::log(std::string_view message) {
    log_(message);
}

void QueuedRunObserver::row_finished(int position) {
    QMetaObject::invokeMethod(
        receiver_, [this, position] { row_finished_(position); }, Qt::QueuedConnection);
}

void QueuedRunObserver::run_ended(const engine::RunEnd& end) {
    // The lambda copies end, which the caller may drop before the queued call runs, and uses this,
    // so the observer must still exist then.
    QMetaObject::invokeMethod(
        receiver_, [this, end] { run_ended_(end); }, Qt::QueuedConnection);
}

}  // namespace picmove::ui
