// The completion window shows its longest figures and remarks whole, each inside its own label.

#include "ui/windows/completion_window.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "engine/report/completion_texts.h"
#include "tests/ui/ui_test_support.h"

namespace picmove::ui {
namespace {

using testing::control;

// The space the text needs when wrapped at the label's width. The height of 10000 is there so as
// not to limit the result, so a text with too many lines comes out taller than its label.
QRect text_rect(const QLabel* label) {
    return QFontMetrics(label->font())
        .boundingRect(QRect(0, 0, label->width(), 10000), Qt::AlignLeft | Qt::TextWordWrap,
                      label->text());
}

TEST(CompletionWindow, LongestTextsFitTheirLabelsWithoutOverlap) {
    // Remarks with six-digit counts where they carry any, as the widest case the labels have to
    // hold.
    const QString notes[] = {
        QString::fromUtf8(engine::kPackageNotSavedNote),
        QStringLiteral("按搬家配置，下载失败的图片仍留在列表中，请再点开始处理进行重试！"),
        QStringLiteral("按搬家配置，下载失败的图片已被置空，文件已处理成功！"),
        QStringLiteral("已停止：失败 100000 张，未处理 100000 张，都仍留在列表中，"
                       "请再点开始处理继续！"),
        QStringLiteral("已停止：失败 100000 张，已按搬家配置置空；未处理 100000 张，"
                       "仍留在列表中，请再点开始处理继续！")};
    for (const QString& note : notes) {
        SCOPED_TRACE(note.toStdString());
        CompletionWindow window;
        window.show_figures(QStringLiteral("下载总数： 100000"),
                            QStringLiteral("成功下载： 99999   其中上传失账： 99999 "
                                           "请点开始处理重新上传！"),
                            QStringLiteral("下载失败： 100000"), note);
        // Offered before measuring, so that the report button takes part in the overlap check.
        window.offer_report();
        const char* names[] = {"透明标签1", "透明标签4", "透明标签2", "透明标签3",
                               "透明标签5", "按钮1",     "查看报告"};
        std::vector<QRect> rects;
        for (const char* name : names) {
            SCOPED_TRACE(name);
            const auto* widget = control<QWidget>(&window, name);
            ASSERT_NE(widget, nullptr);
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                // Measured from the label's own corner, hence the shift by its position before the
                // comparison with the window. The width can exceed the label too, when a single
                // word is too long to wrap.
                const QRect text = text_rect(label);
                EXPECT_LE(text.width(), label->width());
                EXPECT_LE(text.height(), label->height());
                EXPECT_TRUE(window.rect().contains(text.translated(label->pos())));
            }
            // Each widget is compared with those before it and added only afterwards, so every
            // pair is checked once and none against itself.
            for (const QRect& earlier : rects) {
                EXPECT_FALSE(earlier.intersects(widget->geometry())) << earlier.y();
            }
            if (qobject_cast<const QPushButton*>(widget) != nullptr) {
                EXPECT_TRUE(window.rect().contains(widget->geometry()));
            }
            rects.push_back(widget->geometry());
        }
    }
}

}  // namespace
}  // namespace picmove::ui
