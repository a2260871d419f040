#pragma once

// "处理完成！": the counts of a finished run. It is not modal, stays above other windows and is
// made anew for every run; its "确定" closes and destroys it.

#include <QDialog>

class QLabel;

namespace picmove::ui {

class CompletionWindow final : public QDialog {
    Q_OBJECT

  public:
    explicit CompletionWindow(QWidget* parent = nullptr);

    // The run's figures after the captions; the note says what became of failed pictures.
    void show_figures(const QString& total, const QString& done, const QString& failed,
                      const QString& note);
};

}  // namespace picmove::ui
