#pragma once

// "退出程序？": the only way to end the program. Modal over every window; "取 消", Esc and the
// close box leave everything as it was.

#include <QDialog>

namespace picmove::ui {

class ExitWindow final : public QDialog {
    Q_OBJECT

  public:
    explicit ExitWindow(QWidget* parent = nullptr);

  signals:
    void confirmed();
};

}  // namespace picmove::ui
