#pragma once

// "处理完成！": the counts of a finished run. It is not modal, stays above other windows and is
// made anew for every run; its "确定" closes and destroys it. When the run wrote a report,
// "查看报告" lies under "确定", in a row the window grows by.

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
    QPushButton* report_button() const { return report_; }

    // The run's figures after the captions; the note says what became of failed pictures.
    void show_figures(const QString& total, const QString& done, const QString& failed,
                      const QString& note);
    // "查看报告" shows; reportRequested follows its clicks.
    void offer_report();

  signals:
    void reportRequested();

  private:
    QLabel* heading_;
    QLabel* total_;
    QLabel* done_;
    QLabel* failed_;
    QLabel* note_;
    QPushButton* ok_;
    QPushButton* report_;
};

}  // namespace picmove::ui
