#pragma once

// The window's side of a run's reports: worker threads call it, and it hands every report to the
// window's thread as a queued call on the receiver, so no worker ever waits for the window. Log
// lines go straight to the log box, which queues them itself. Finished rows gather until the
// window's thread takes them, in one call however many finished meanwhile, so that a fast run
// cannot flood the window with one call per row.

#include <QObject>
#include <functional>
#include <mutex>
#include <vector>

#include "base/log_sink.h"
#include "engine/run/run_observer.h"

namespace picmove::ui {

class QueuedRunObserver final : public engine::RunObserver {
  public:
    // The calls run on the receiver's thread; they are dropped when the receiver has gone.
    // rows_finished gets the positions in the order the rows finished.
    QueuedRunObserver(QObject* receiver, base::LogSink log,
                      std::function<void(const std::vector<int>&)> rows_finished,
                      std::function<void(engine::RunEnd)> run_ended,
                      std::function<void()> login_expired);

    void log(std::string_view message) override;
    void row_finished(int position) override;
    void login_expired() override;
    void run_ended(engine::RunEnd end) override;

  private:
    void hand_over_finished_rows();

    QObject* receiver_;
    base::LogSink log_;
    std::function<void(const std::vector<int>&)> rows_finished_;
    std::function<void(engine::RunEnd)> run_ended_;
    std::function<void()> login_expired_;

    std::mutex finished_guard_;
    std::vector<int> finished_;
    bool hand_over_posted_ = false;
};

}  // namespace picmove::ui
