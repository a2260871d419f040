#include "ui/widgets/log_box.h"

#include <QScrollBar>
#include <QThread>
#include <mutex>
#include <string>
#include <vector>

#include "base/text/timestamp.h"

namespace picmove::ui {
namespace {

constexpr qint64 kFlushEveryMs = 100;

}  // namespace

// Lines wait here until the window's thread writes them; one queue keeps the order of lines from
// every thread.
struct LogBox::Queue {
    std::mutex guard;
    LogBox* box = nullptr;  // cleared when the box goes away
    std::string pending;
    bool flush_posted = false;

    // Returns the box when the caller runs on its thread and should write the lines now.
    LogBox* push(std::string_view message) {
        std::string line = base::log_line(base::current_local_time(), message);
        std::lock_guard lock(guard);
        if (box == nullptr) {
            return nullptr;
        }
        pending += line;
        if (box->thread() == QThread::currentThread()) {
            return box;
        }
        if (!flush_posted) {
            flush_posted = true;
            QMetaObject::invokeMethod(box, &LogBox::flush_soon, Qt::QueuedConnection);
        }
        return nullptr;
    }
};

LogBox::LogBox(QWidget* parent) : QPlainTextEdit(parent), queue_(std::make_shared<Queue>()) {
    queue_->box = this;
    flush_timer_.setSingleShot(true);
    connect(&flush_timer_, &QTimer::timeout, this, &LogBox::write_waiting_lines);
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

LogBox::~LogBox() {
    std::lock_guard lock(queue_->guard);
    queue_->box = nullptr;
}

void LogBox::append_line(std::string_view message) {
    if (LogBox* box = queue_->push(message)) {
        box->write_waiting_lines();
    }
}

base::LogSink LogBox::sink() {
    return [queue = queue_](std::string_view message) {
        // On the box's own thread the box cannot go away between the push and the write.
        if (LogBox* box = queue->push(message)) {
            box->write_waiting_lines();
        }
    };
}

void LogBox::flush_soon() {
    if (flush_timer_.isActive()) {
        return;
    }
    const qint64 waited = since_flush_.isValid() ? since_flush_.elapsed() : kFlushEveryMs;
    if (waited >= kFlushEveryMs) {
        write_waiting_lines();
    } else {
        flush_timer_.start(static_cast<int>(kFlushEveryMs - waited));
    }
}

void LogBox::write_waiting_lines() {
    since_flush_.start();
    std::string lines;
    {
        std::lock_guard lock(queue_->guard);
        lines.swap(queue_->pending);
        queue_->flush_posted = false;
    }
    if (lines.empty()) {
        return;
    }
    // Log messages end in "\r\n"; the box keeps plain line ends.
    QString shown = QString::fromUtf8(lines.data(), static_cast<qsizetype>(lines.size()));
    shown.remove(QLatin1Char('\r'));
    moveCursor(QTextCursor::End);
    insertPlainText(shown);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace picmove::ui
