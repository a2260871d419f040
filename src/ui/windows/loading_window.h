#pragma once

// The frameless window shown while the program starts: a picture, a status text and progress.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace picmove::ui {

class LoadingWindow final : public QWidget {
    Q_OBJECT

  public:
    explicit LoadingWindow(QWidget* parent = nullptr);

    void set_status(const QString& text);
    void set_progress(int value);

  private:
    QLabel* status_;
    QProgressBar* progress_;
};

}  // namespace picmove::ui
