#pragma once

// The bar of large picture buttons across the top of the main window. It lies on its host label,
// paints itself from a cached picture of the whole bar and redraws only the item whose look
// changes when the mouse hovers or presses; a click on an item that is not selected yet selects
// it and calls the click handler with the item's number.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/widgets/navigation_item_looks.h"

namespace picmove::ui {

struct NavigationItem {
    QImage picture;
    QString caption;
    // Without exclusive selection, a click flips its selection.
    bool toggles = false;
};

class NavigationBar final : public QWidget {
    Q_OBJECT

  public:
    // Empty and detached until attached to a host.
    explicit NavigationBar(QWidget* parent = nullptr);

    // Takes the host's place, as wide as the host's parent and as high as the host; a null
    // background leaves the bar black where nothing is drawn.
    void attach(QWidget* host, int item_width, int item_height, const QColor& text_colour,
                const QImage& background, bool exclusive_selection);
    void set_click_handler(std::function<void(int item)> handler);
    void add_item(const NavigationItem& item);
    // A line after the item at position, wherever items are added later.
    void add_separator(int position);
    void request_repaint();
    void detach();

    int item_count() const { return static_cast<int>(items_.size()); }
    // Items count from 1.
    const NavigationItem& item(int number) const {
        return items_[static_cast<std::size_t>(number - 1)].item;
    }
    QRectF item_rectangle(int item) const;
    // The item whose columns hold x, or 0: the height of the point does not matter.
    int item_at(double x) const;
    int selected_item() const { return selected_; }
    // Moves the selection to the item as a click would, without calling the click handler: for
    // a page shown another way, so that a click on the item it leaves takes it back.
    void select_item(int item);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    struct Entry {
        NavigationItem item;
        QImage scaled_picture;
        QRectF rectangle;
        bool selected = false;
    };

    bool valid(int item) const { return item >= 1 && item <= item_count(); }
    Entry& entry(int item) { return items_[static_cast<std::size_t>(item - 1)]; }
    NavigationLook normal_look(int item) const;
    void set_hover(int item);
    void select_at(double x);
    void full_repaint();
    // Into the cached picture over the item's own background, then onto the screen.
    void draw_item(int item, NavigationLook look);
    QRect item_band(int item) const;

    QPointer<QWidget> host_;
    int item_width_ = 0;
    int item_height_ = 0;
    QColor text_colour_;
    QImage background_picture_;
    bool exclusive_selection_ = false;
    std::vector<Entry> items_;
    std::vector<int> separators_;
    int hovered_ = 0;
    int previously_hovered_ = 0;
    int selected_ = 0;
    bool full_repaint_needed_ = true;
    // Black, the background picture and the separators: what an item is drawn over.
    QImage background_;
    QImage buffer_;
    std::function<void(int)> click_handler_;
};

}  // namespace picmove::ui
