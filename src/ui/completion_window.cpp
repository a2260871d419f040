#include "ui/completion_window.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "ui/artwork.h"
#include "ui/controls.h"

namespace picmove::ui {

CompletionWindow::CompletionWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("completionWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("处理完成！"));
    setWindowIcon(completion_icon());
    setModal(false);
    fix_outer_size(this, 341, 207);
    // The run writes the counts after these captions; the captions end in a line break there.
    for (auto* caption : {transparent_label(this, "透明标签1", "图片已下载完成：", {8, 8, 98, 24}),
                          transparent_label(this, "透明标签4", "图片总数：", {40, 32, 150, 24}),
                          transparent_label(this, "透明标签2", "成功：", {40, 69, 256, 32}),
                          transparent_label(this, "透明标签3", "失败：", {40, 101, 500, 24}),
                          transparent_label(this, "透明标签5", "", {16, 125, 184, 40})}) {
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        caption->setWordWrap(true);
    }
    auto* ok = button(this, "按钮1", "确定", {234, 141, 80, 24});
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    center_on_screen(this);
}

void CompletionWindow::show_figures(const QString& total, const QString& done,
                                    const QString& failed, const QString& note) {
    findChild<QLabel*>(QStringLiteral("透明标签4"))->setText(total);
    findChild<QLabel*>(QStringLiteral("透明标签2"))->setText(done);
    findChild<QLabel*>(QStringLiteral("透明标签3"))->setText(failed);
    findChild<QLabel*>(QStringLiteral("透明标签5"))->setText(note);
    // Failed uploads and the longer remarks take more lines than these labels were drawn for:
    // each grows down to its text and moves the labels under it down as far.
    int moved = 0;
    for (const char* name : {"透明标签2", "透明标签3", "透明标签5"}) {
        auto* label = findChild<QLabel*>(QString::fromUtf8(name));
        const QRect rect = label->geometry();
        const int height = std::max(rect.height(), label->heightForWidth(rect.width()));
        label->setGeometry(rect.x(), rect.y() + moved, rect.width(), height);
        moved += height - rect.height();
    }
}

}  // namespace picmove::ui
