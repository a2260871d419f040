#include "ui/windows/exit_window.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "ui/widgets/artwork.h"
#include "ui/widgets/controls.h"

namespace picmove::ui {

ExitWindow::ExitWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("exitWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("退出程序？"));
    setWindowIcon(program_icon());
    setWindowModality(Qt::ApplicationModal);
    fix_outer_size(this, 273, 163);

    auto* picture = placed(new QToolButton(this), "图形按钮1", {16, 27, 40, 40});
    picture->setAutoRaise(true);
    picture->setFocusPolicy(Qt::NoFocus);
    picture->setIconSize({40, 40});
    picture->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    auto* text = label(this, "标签1", "你是否确定退出程序！", {68, 20, 168, 40});
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* ok = button(this, "按钮1", "确 定", {88, 89, 72, 26});
    auto* cancel = button(this, "按钮2", "取 消", {168, 90, 72, 26});
    connect(ok, &QPushButton::clicked, this, &ExitWindow::confirmed);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    center_on_screen(this);
}

}  // namespace picmove::ui
