#include "ui/windows/loading_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QShortcut>

#include "ui/widgets/artwork.h"
#include "ui/widgets/controls.h"

namespace picmove::ui {

LoadingWindow::LoadingWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("loadingWindow"));
    setFixedSize(460, 334);
    auto* picture = placed(new QLabel(this), "图片框1", {0, 0, 460, 280});
    picture->setPixmap(splash_picture());
    status_ = transparent_label(this, "透明标签1", "", {70, 285, 320, 16});
    status_->setAlignment(Qt::AlignCenter);
    progress_ = placed(new QProgressBar(this), "进度条1", {16, 304, 427, 24});
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);
    center_on_screen(this);
}

void LoadingWindow::set_status(const QString& text) {
    status_->setText(text);
}

void LoadingWindow::set_progress(int value) {
    progress_->setValue(value);
}

}  // namespace picmove::ui
