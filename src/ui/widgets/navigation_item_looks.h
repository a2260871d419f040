#pragma once

// How one item of the navigation bar and a separator look: plain, hover, pressed and selected,
// the picture above the caption, drawn antialiased with the gradients and alphas of the bar; the
// caption unsmoothed.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace picmove::ui {

enum class NavigationLook { plain, hover, pressed, selected };

struct NavigationItemPicture {
    // Already scaled to the square it is drawn in.
    const QImage& picture;
    const QString& caption;
    const QColor& text_colour;
};

// The side of the square a picture is drawn in, for an item of that size with or without a
// caption.
int navigation_picture_side(double item_width, double item_height, bool has_caption);

void draw_navigation_item(QPainter& painter, const QRectF& item, NavigationLook look,
                          const NavigationItemPicture& content);

// The line after the item at position; drawn from y = 4 to the foot of the items.
void draw_navigation_separator(QPainter& painter, int position, double item_width,
                               double item_height);

}  // namespace picmove::ui
