#include "ui/windows/completion_window.h"

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <algorithm>

#include "ui/widgets/artwork.h"
#include "ui/widgets/controls.h"

namespace picmove::ui {
namespace {

constexpr int kOuterWidth = 341;
constexpr int kOuterHeight = 207;
// Under "确定", as far below it as it lies below the note; the window grows by the row.
constexpr QRect kReportButton{234, 171, 80, 24};
constexpr int kReportRowHeight = 30;

}  // namespace

CompletionWindow::CompletionWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                          Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("completionWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("处理完成！"));
    setWindowIcon(completion_icon());
    setModal(false);
    fix_outer_size(this, kOuterWidth, kOuterHeight);
    // The run writes the counts after these captions; the captions end in a line break there.
    heading_ = transparent_label(this, "透明标签1", "图片已下载完成：", {8, 8, 98, 24});
    total_ = transparent_label(this, "透明标签4", "图片总数：", {40, 32, 150, 24});
    done_ = transparent_label(this, "透明标签2", "成功：", {40, 69, 256, 32});
    failed_ = transparent_label(this, "透明标签3", "失败：", {40, 101, 500, 24});
    note_ = transparent_label(this, "透明标签5", "", {16, 125, 184, 40});
    for (QLabel* caption : {heading_, total_, done_, failed_, note_}) {
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        caption->setWordWrap(true);
    }
    ok_ = button(this, "按钮1", "确定", {234, 141, 80, 24});
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    report_ = button(this, "查看报告", "查看报告", kReportButton);
    report_->hide();
    connect(report_, &QPushButton::clicked, this, &CompletionWindow::reportRequested);
    center_on_screen(this);
}

void CompletionWindow::offer_report() {
    const QSize defined = client_size_of_outer(kOuterWidth, kOuterHeight);
    setFixedSize(defined.width(), defined.height() + kReportRowHeight);
    report_->show();
}

void CompletionWindow::show_figures(const QString& total, const QString& done,
                                    const QString& failed, const QString& note) {
    total_->setText(total);
    done_->setText(done);
    failed_->setText(failed);
    note_->setText(note);
    // Failed uploads and the longer remarks take more lines than these labels were drawn for:
    // each grows down to its text and moves the labels under it down as far.
    int moved = 0;
    for (QLabel* label : {done_, failed_, note_}) {
        const QRect rect = label->geometry();
        const int height = std::max(rect.height(), label->heightForWidth(rect.width()));
        label->setGeometry(rect.x(), rect.y() + moved, rect.width(), height);
        moved += height - rect.height();
    }
}

}  // namespace picmove::ui
