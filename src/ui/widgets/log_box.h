#pragma once

// The log box: every log line of the program ends up here, from the window's own thread and from
// worker threads alike, in the order the lines were written. Lines from other threads are written
// together, at most every tenth of a second, so that a fast run does not keep the window busy.

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <memory>
#include <string_view>

#include "base/log_sink.h"

namespace picmove::ui {

class LogBox final : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit LogBox(QWidget* parent = nullptr);
    ~LogBox() override;

    // The timestamp text of now followed by the message. Any thread may call it.
    void append_line(std::string_view message);

    // A sink for the core's log lines; it may outlive the box and then writes nowhere.
    base::LogSink sink();

    // Writes the lines that wait now: what a worker logged before the end of its work shows
    // before the window answers that end.
    void write_waiting_lines();

  private:
    struct Queue;

    // Writes the waiting lines now, or as soon as the last write is far enough back.
    void flush_soon();

    std::shared_ptr<Queue> queue_;
    QTimer flush_timer_;
    QElapsedTimer since_flush_;
};

}  // namespace picmove::ui
