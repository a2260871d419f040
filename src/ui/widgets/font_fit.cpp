#include "ui/widgets/font_fit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QFrame>
#include <QGlyphRun>
#include <QLabel>
#include <QRadioButton>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace picmove::ui {
namespace {

// A frame along whose foot a control ends this close still lies along it.
constexpr int kFootSlack = 2;
// Wide enough for any one line of a control's text.
constexpr qreal kOneLine = 1e6;

// Where a text's lines end and where its glyphs reach, from the top of its first line.
struct TextExtent {
    qreal lines = 0;
    qreal ink_top = 0;
    qreal ink_bottom = 0;
};

// The text laid out as a widget draws it: wrapped at words (a Chinese text between any two
// characters) when width is given, each line on a whole pixel, the font's leading between lines;
// the glyphs of every font the text falls back to count with their own heights.
TextExtent extent_of(const QString& text, const QFont& font, qreal width) {
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(lines, font);
    QTextOption option;
    option.setWrapMode(width > 0 ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    TextExtent extent;
    qreal y = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width > 0 ? width : kOneLine);
        y = std::ceil(y + leading);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    extent.lines = std::max<qreal>(y, 0);
    bool first = true;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF ink = raw.boundingRect(glyphs[i]).translated(positions[i]);
            if (ink.isEmpty()) {
                continue;
            }
            extent.ink_top = first ? ink.top() : std::min(extent.ink_top, ink.top());
            extent.ink_bottom = first ? ink.bottom() : std::max(extent.ink_bottom, ink.bottom());
            first = false;
        }
    }
    return extent;
}

// The height in which the glyphs show whole when the lines are placed as the alignment says.
int height_for(const TextExtent& extent, Qt::Alignment alignment) {
    if (extent.ink_bottom <= extent.ink_top) {
        return 0;
    }
    qreal needed = 0;
    if (alignment & Qt::AlignTop) {
        needed = extent.ink_bottom;
    } else if (alignment & Qt::AlignBottom) {
        needed = extent.lines - extent.ink_top;
    } else {
        needed = std::max(extent.lines - 2 * extent.ink_top, 2 * extent.ink_bottom - extent.lines);
    }
    return static_cast<int>(std::ceil(needed - 1e-3));
}

bool is_plain_frame(const QWidget* widget) {
    const QMetaObject* kind = widget->metaObject();
    return kind == &QWidget::staticMetaObject || kind == &QFrame::staticMetaObject;
}

struct Placed {
    QWidget* widget;
    QRect rect;
    int growth = 0;
    int shift = 0;
};

int fit_rows(QWidget* container, bool along_foot_grows) {
    std::vector<Placed> placed;
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow()) {
            continue;
        }
        Placed each{child, child->geometry()};
        if (is_plain_frame(child)) {
            each.growth = fit_rows(child, true);
        } else if (!child->isHidden()) {
            each.growth = std::max(0, text_height_needed(child) - each.rect.height());
        }
        placed.push_back(each);
    }
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return a.rect.top() < b.rect.top(); });
    // A control moves as far as the one above it that moved and grew the most: controls side by
    // side in one row grow together and push the rows under them once.
    int content_growth = 0;
    for (Placed& below : placed) {
        for (const Placed& above : placed) {
            if (&above != &below && above.rect.bottom() < below.rect.top()) {
                below.shift = std::max(below.shift, above.shift + above.growth);
            }
        }
        content_growth = std::max(content_growth, below.shift + below.growth);
    }
    if (content_growth == 0) {
        return 0;
    }
    for (Placed& each : placed) {
        if (along_foot_grows && each.rect.bottom() + 1 >= container->height() - kFootSlack) {
            each.growth = std::max(each.growth, content_growth - each.shift);
        }
        each.widget->setGeometry(
            each.rect.translated(0, each.shift).adjusted(0, 0, 0, each.growth));
    }
    return content_growth;
}

}  // namespace

int text_height_needed(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->text().isEmpty()) {
            return 0;
        }
        const QRect contents = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                              -label->margin(), -label->margin());
        const TextExtent extent =
            extent_of(label->text(), label->font(), label->wordWrap() ? contents.width() : 0);
        return height_for(extent, label->alignment()) + label->height() - contents.height();
    }
    if (qobject_cast<const QCheckBox*>(control) != nullptr ||
        qobject_cast<const QRadioButton*>(control) != nullptr) {
        const auto* button = static_cast<const QAbstractButton*>(control);
        if (button->text().isEmpty()) {
            return 0;
        }
        return height_for(extent_of(button->text(), button->font(), 0), Qt::AlignVCenter);
    }
    return 0;
}

int fit_rows_to_font(QWidget* container) {
    return fit_rows(container, false);
}

}  // namespace picmove::ui
