/*
 * Draws a single item or separator with a painter the caller supplies and keeps no state between
 * calls. draw_navigation_item lays down the decoration for the look, then the picture, then the
 * caption. The decoration consists of translucent black and white outlines and gradients, so what
 * the caller painted beneath shows through. navigation_picture_side serves both the bar, which
 * scales the picture, and the drawing, which places it, so the two agree on its size.
 */
#include "ui/widgets/navigation_item_looks.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "ui/widgets/controls.h"

namespace picmove::ui {
namespace {

constexpr double kCornerRadius = 5;
constexpr int kCaptionPixels = 12;

QColor white(int alpha) {
    return QColor(255, 255, 255, alpha);
}

QColor black(int alpha) {
    return QColor(0, 0, 0, alpha);
}

QPainterPath rounded(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    return path;
}

void outline(QPainter& painter, const QRectF& rect, const QColor& colour) {
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(rounded(rect));
}

// top and bottom are painter coordinates, not offsets into rect; beyond them the end colours
// continue.
void fill_downwards(QPainter& painter, const QRectF& rect, double top, const QColor& top_colour,
                    double bottom, const QColor& bottom_colour) {
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, top_colour);
    gradient.setColorAt(1, bottom_colour);
    painter.fillPath(rounded(rect), gradient);
}

// The glow rising from the foot of a hovered item: the upper half of an ellipse, bright at the
// middle of the item's foot and fading to nothing at the ellipse's edge.
void foot_glow(QPainter& painter, double x, double w, double h) {
    // With h = 100 the ellipse's box runs from y = 65 to 130, so its upper half lies between 65
    // and 97.5, inside the item.
    const QRectF box(x + 1, 0.65 * h, w - 3, 0.65 * h);
    QPainterPath half;
    half.moveTo(box.left(), box.center().y());
    half.arcTo(box, 180, -180);
    half.closeSubpath();
    QRadialGradient fade(QPointF(0, 0), 1);
    fade.setColorAt(0, white(150));
    fade.setColorAt(1, white(0));
    QBrush brush(fade);
    QTransform reach;
    // Stretches the unit circle's fade over the item: centred on the foot, it reaches half the
    // box's width sideways and 0.35 * h upwards.
    reach.translate(x + w / 2, h);
    reach.scale(box.width() / 2, h - box.top());
    brush.setTransform(reach);
    painter.fillPath(half, brush);
}

// The w - 1 and the caller's half-pixel shift keep the outer outline inside the item: at x = 5 and
// w = 80 it runs from 5.5 to 84.5 and covers columns 5 to 84. The shapes are laid out from y = 0,
// whatever the item's own y, so items must start at the top of the bar.
void decorate(QPainter& painter, double x, double w, double h, NavigationLook look) {
    switch (look) {
        case NavigationLook::plain:
            break;
        case NavigationLook::selected:
            outline(painter, {x, 0, w - 1, h - 1}, black(60));
            outline(painter, {x + 1, 1, w - 3, h - 3}, white(80));
            fill_downwards(painter, {x + 1, 1, w - 3, h / 2}, 1, white(100), h / 2, white(0));
            break;
        case NavigationLook::hover:
            fill_downwards(painter, {x + 1, 1, w - 3, (h - 2) / 2}, 1, white(120), h / 2,
                           white(40));
            foot_glow(painter, x, w, h);
            outline(painter, {x, 0, w - 1, h - 1}, black(60));
            outline(painter, {x + 1, 1, w - 3, h - 3}, white(170));
            break;
        case NavigationLook::pressed:
            outline(painter, {x, 0, w - 1, h - 1}, black(60));
            outline(painter, {x + 1, 1, w - 3, h - 3}, white(80));
            fill_downwards(painter, {x + 1, 1, w - 3, h - 2}, 1, white(0), h - 2, white(100));
            break;
    }
}

}  // namespace

// An item of 80 by 100 gets 0.8 * 87 = 69.6, rounded to 70, with a caption, and 0.7 * 80 = 56
// without one.
int navigation_picture_side(double item_width, double item_height, bool has_caption) {
    return static_cast<int>(std::lround(has_caption ? 0.8 * (item_height - 13)
                                                    : 0.7 * std::min(item_width, item_height)));
}

void draw_navigation_item(QPainter& painter, const QRectF& item, NavigationLook look,
                          const NavigationItemPicture& content) {
    const double x = item.x();
    const double w = item.width();
    const double h = item.height();
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                           QPainter::TextAntialiasing);
    // The bar's coordinates name pixel centres: a one-pixel outline at x covers column x alone.
    painter.translate(0.5, 0.5);
    decorate(painter, x, w, h, look);
    painter.translate(-0.5, -0.5);

    const bool has_caption = !content.caption.isEmpty();
    const double side = navigation_picture_side(w, h, has_caption);
    // In an item of 80 by 100 with a caption, the picture of side 70 starts 5 to the right and 5
    // down, and the caption at 5 + 70 + 2 = 77.
    const QPointF corner = has_caption ? QPointF(x + (w - side) / 2, 0.05 * h)
                                       : QPointF(x + (w - side) / 2, item.y() + (h - side) / 2);
    // Whole coordinates keep smoothing from blurring the picture across neighbouring pixels.
    painter.drawImage(QPointF(std::round(corner.x()), std::round(corner.y())), content.picture);
    if (has_caption) {
        QColor colour = content.text_colour;
        colour.setAlpha(255);
        painter.setPen(colour);
        // 宋体 drew these captions from its bitmaps, one-pixel strokes without smoothing. Smoothed
        // white on black, a heavier font than WenQuanYi (Noto Sans CJK's lightest face in Debian
        // is its regular one) reads as bold; drawn unsmoothed it keeps the thin strokes.
        QFont font = simsun(kCaptionPixels);
        font.setStyleStrategy(QFont::NoAntialias);
        painter.setFont(font);
        painter.drawText(QRectF(x, 0.05 * h + side + 2, w, h - side),
                         Qt::AlignHCenter | Qt::AlignTop, content.caption);
    }
    painter.restore();
}

void draw_navigation_separator(QPainter& painter, int position, double item_width,
                               double item_height) {
    // With items 80 wide, position 1 gives 80 + 5 + 2 = 87, in the middle of the gap from 85 to
    // 90.
    const double x = position * item_width + position * 5 + 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(0.5, 0.5);
    painter.setPen(QPen(black(80), 1));
    painter.drawLine(QPointF(x, 4), QPointF(x, item_height));
    painter.restore();
}

}  // namespace picmove::ui
