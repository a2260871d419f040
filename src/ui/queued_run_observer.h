#pragma once

// The window's side of a run's reports: worker threads call it, and it hands every report to the
// window's thread as a queued call on the receiver, so no worker ever waits for the window. Log
// lines go straight to the log box, which queues them itself.

#include <QObject>
#include <functional>

#include "engine/run_observer.h"
#include "text/timestamp.h"

namespace picmove::ui {

class QueuedRunObserver final : public engine::RunObserver {
  public:
    // The calls run on the receiver's thread; they are dropped when the receiver has gone.
    QueuedRunObserver(QObject* receiver, text::LogSink log, std::function<void(int)> row_finished,
                      std::function<void(const engine::RunEnd&)> run_ended);

    void log(std::string_view message) override;
    void row_finished(int position) override;
    void run_ended(const engine::RunEnd& end) override;

  private:
    QObject* receiver_;
    text::LogSink log_;
    std::function<void(int)> row_finished_;
    std::function<void(const engine::RunEnd&)> run_ended_;
};

}  // namespace picmove::ui
