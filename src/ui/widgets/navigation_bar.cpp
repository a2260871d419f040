/*
 * Draws a row of items into two cached images and copies the result to the screen. background_
 * holds everything beneath the items and buffer_ the finished bar: full_repaint builds both,
 * draw_item renews one item's columns in buffer_ from background_, and paintEvent copies buffer_
 * out. Mouse moves set hovered_, which a press draws as pressed, while a release goes by its own x
 * through select_at to the click handler. attach must come before add_item, because it empties the
 * bar and sets the item size. hovered_, previously_hovered_ and selected_ are item numbers, with 0
 * for none.
 */
#include "ui/widgets/navigation_bar.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace picmove::ui {
namespace {

// draw_navigation_separator counts with the same 5 pixels, so both must change together.
constexpr int kGap = 5;
constexpr double kHitTolerance = 1e-7;

}  // namespace

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigationBar"));
    // Qt does not clear the bar before a paint. This holds as long as buffer_ is opaque, which is
    // why full_repaint fills with black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is down and hovering would go
    // unnoticed.
    setMouseTracking(true);
    hide();
}

void NavigationBar::attach(QWidget* host, int item_width, int item_height,
                           const QColor& text_colour, const QImage& background,
                           bool exclusive_selection) {
    // Lets go of an earlier host before host_ is overwritten, or the event filter would stay
    // installed there.
    detach();
    host_ = host;
    if (parentWidget() != host) {
        setParent(host);
    }
    // The host may reach past its window; the bar ends where the window's client area does.
    const QWidget* surface = host->parentWidget() != nullptr ? host->parentWidget() : host;
    setGeometry(0, 0, surface->width(), host->height());
    host->installEventFilter(this);
    item_width_ = item_width;
    item_height_ = item_height;
    text_colour_ = text_colour;
    background_picture_ = background;
    exclusive_selection_ = exclusive_selection;
    // setParent hides a widget, and so does detach, so showing comes after both.
    show();
}

void NavigationBar::set_click_handler(std::function<void(int item)> handler) {
    click_handler_ = std::move(handler);
}

void NavigationBar::add_item(const NavigationItem& item) {
    const int number = item_count() + 1;
    Entry entry{item, {}, {}, false};
    // With items 80 wide, item 1 covers x from 5 to 85 and item 3 starts at 5 * 3 + 80 * 2 = 175.
    entry.rectangle =
        QRectF(kGap * number + item_width_ * (number - 1), 0, item_width_, item_height_);
    if (!item.picture.isNull()) {
        const int side =
            navigation_picture_side(item_width_, item_height_, !item.caption.isEmpty());
        entry.scaled_picture =
            item.picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // An exclusive bar starts with its first item selected, and the click handler is not told.
    if (exclusive_selection_ && items_.empty()) {
        entry.selected = true;
        selected_ = number;
    }
    items_.push_back(std::move(entry));
    request_repaint();
}

void NavigationBar::add_separator(int position) {
    separators_.push_back(position);
    request_repaint();
}

void NavigationBar::request_repaint() {
    full_repaint_needed_ = true;
    update();
}

// The click handler stays in place for the next attach, while the item numbers go back to 0
// because their items are gone.
void NavigationBar::detach() {
    if (host_ != nullptr) {
        host_->removeEventFilter(this);
    }
    host_ = nullptr;
    items_.clear();
    separators_.clear();
    hovered_ = 0;
    previously_hovered_ = 0;
    selected_ = 0;
    full_repaint_needed_ = true;
    background_ = {};
    buffer_ = {};
    hide();
}

QRectF NavigationBar::item_rectangle(int item) const {
    return valid(item) ? items_[static_cast<std::size_t>(item - 1)].rectangle : QRectF();
}

int NavigationBar::item_at(double x) const {
    for (int item = 1; item <= item_count(); ++item) {
        const QRectF& r = items_[static_cast<std::size_t>(item - 1)].rectangle;
        // An x exactly on an edge counts as a hit; the gaps keep two items from both matching.
        if (x > r.left() - kHitTolerance && x < r.right() + kHitTolerance) {
            return item;
        }
    }
    return 0;
}

bool NavigationBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize) {
        request_repaint();
    }
    return QWidget::eventFilter(watched, event);
}

void NavigationBar::paintEvent(QPaintEvent* event) {
    if (full_repaint_needed_ || buffer_.isNull()) {
        full_repaint();
    }
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, buffer_);
}

void NavigationBar::mouseMoveEvent(QMouseEvent* event) {
    hovered_ = item_at(event->position().x());
    if (hovered_ != previously_hovered_) {
        set_hover(hovered_);
    }
    QWidget::mouseMoveEvent(event);
}

void NavigationBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && valid(hovered_)) {
        draw_item(hovered_, NavigationLook::pressed);
    }
    QWidget::mousePressEvent(event);
}

void NavigationBar::mouseReleaseEvent(QMouseEvent* event) {
    // The bar holds the mouse while the button is down: a release over another window is no
    // click on the bar.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        select_at(event->position().x());
    }
    QWidget::mouseReleaseEvent(event);
}

void NavigationBar::leaveEvent(QEvent* event) {
    hovered_ = 0;
    set_hover(0);
    QWidget::leaveEvent(event);
}

NavigationLook NavigationBar::normal_look(int item) const {
    return items_[static_cast<std::size_t>(item - 1)].selected ? NavigationLook::selected
                                                               : NavigationLook::plain;
}

// Gives the item left behind its resting look, then highlights the new one. A move into a gap
// passes 0, which also clears previously_hovered_; otherwise coming back to the same item would
// look like no change and draw no highlight.
void NavigationBar::set_hover(int item) {
    if (valid(previously_hovered_)) {
        draw_item(previously_hovered_, normal_look(previously_hovered_));
        if (item == 0) {
            previously_hovered_ = 0;
        }
    }
    if (valid(item)) {
        draw_item(item, entry(item).selected ? NavigationLook::selected : NavigationLook::hover);
        previously_hovered_ = item;
    }
}

void NavigationBar::select_at(double x) {
    const int hit = item_at(x);
    if (hit == 0) {
        return;
    }
    // Read before the flags change, since it decides whether the handler runs. Without exclusive
    // selection, a toggling item therefore reports only the click that switches it on, and an item
    // that does not toggle reports every click.
    const bool was_selected = entry(hit).selected;
    if (exclusive_selection_) {
        for (Entry& each : items_) {
            each.selected = false;
        }
        entry(hit).selected = true;
        if (valid(selected_) && selected_ != hit) {
            draw_item(selected_, normal_look(selected_));
        }
    } else if (entry(hit).item.toggles) {
        entry(hit).selected = !entry(hit).selected;
    }
    draw_item(hit, normal_look(hit));
    selected_ = hit;
    if (click_handler_ && !was_selected) {
        // Last: the handler may open a window or rebuild the bar.
        click_handler_(hit);
    }
}

void NavigationBar::select_item(int item) {
    if (!valid(item) || !exclusive_selection_ || selected_ == item) {
        return;
    }
    for (Entry& each : items_) {
        each.selected = false;
    }
    entry(item).selected = true;
    if (valid(selected_)) {
        draw_item(selected_, normal_look(selected_));
    }
    draw_item(item, normal_look(item));
    selected_ = item;
}

void NavigationBar::full_repaint() {
    const qreal ratio = devicePixelRatioF();
    // At a ratio of 1.5 a bar of 800 by 100 gets 1200 by 150 pixels, yet painters still use the
    // 800 by 100 coordinates.
    background_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    background_.setDevicePixelRatio(ratio);
    background_.fill(Qt::black);
    {
        QPainter painter(&background_);
        if (!background_picture_.isNull()) {
            painter.drawImage(rect(), background_picture_);
        }
        for (const int position : separators_) {
            draw_navigation_separator(painter, position, item_width_, item_height_);
        }
    }
    buffer_ = background_.copy();
    {
        QPainter painter(&buffer_);
        for (const Entry& each : items_) {
            draw_navigation_item(painter, each.rectangle,
                                 each.selected ? NavigationLook::selected : NavigationLook::plain,
                                 {each.scaled_picture, each.item.caption, text_colour_});
        }
    }
    full_repaint_needed_ = false;
}

void NavigationBar::draw_item(int item, NavigationLook look) {
    if (buffer_.isNull()) {
        full_repaint();
    }
    const QRect band = item_band(item);
    {
        QPainter painter(&buffer_);
        painter.setClipRect(band);
        // Replaces the old look with bare background: the looks are translucent and would add up
        // if drawn over each other.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, background_);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        const Entry& shown = entry(item);
        draw_navigation_item(painter, shown.rectangle, look,
                             {shown.scaled_picture, shown.item.caption, text_colour_});
    }
    update(band);
}

QRect NavigationBar::item_band(int item) const {
    const QRectF& r = items_[static_cast<std::size_t>(item - 1)].rectangle;
    const int left = static_cast<int>(std::floor(r.left()));
    const int right = static_cast<int>(std::ceil(r.right()));
    return QRect(left, 0, right - left, height());
}

}  // namespace picmove::ui
