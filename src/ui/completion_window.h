#pragma once

// "处理完成！": the counts of a finished run. It is not modal, stays above other windows and is
// made anew for every run; its "确定" closes and destroys it.

#include <QDialog>

class QLabel;
class QPushButton;

namespace picmove::ui {

class CompletionWindow final : public QDialog {
    Q_OBJECT

  public:
    explicit CompletionWindow(QWidget* parent = nullptr);

    QLabel* heading_label() const { return heading_; }
    QLabel* total_label() const { return total_; }
    QLabel* done_label() const { return done_; }
    QLabel* failed_label() const { return failed_; }
    QLabel* note_label() const { return note_; }
    QPushButton* ok_button() const { return ok_; }

    // The run's figures after the captions; the note says what became of failed pictures.
    void show_figures(const QString& total, const QString& done, const QString& failed,
                      const QString& note);

  private:
    QLabel* heading_;
    QLabel* total_;
    QLabel* done_;
    QLabel* failed_;
    QLabel* note_;
    QPushButton* ok_;
};

}  // namespace picmove::ui
