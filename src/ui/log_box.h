#pragma once

// The log box: every log line of the program ends up here, from the window's own thread and from
// worker threads alike, in the order the lines were written.

#include <QPlainTextEdit>
#include <memory>
#include <string_view>

#include "text/timestamp.h"

namespace picmove::ui {

class LogBox final : public QPlainTextEdit {
    Q_OBJECT

  public:
    explicit LogBox(QWidget* parent = nullptr);
    ~LogBox() override;

    // The timestamp text of now followed by the message. Any thread may call it.
    void append_line(std::string_view message);

    // A sink for the core's log lines; it may outlive the box and then writes nowhere.
    text::LogSink sink();

  private:
    struct Queue;

    void flush();

    std::shared_ptr<Queue> queue_;
};

}  // namespace picmove::ui
