/*
 * Draws one label in three states, loading, picture or failure, and moves it to a corner of the
 * list. Each show method sets both the palette and the content, so nothing of the state before
 * remains.
 */
#include "ui/picture_preview.h"

#include <QImage>
#include <QPixmap>

#include "ui/address_list_view.h"
#include "ui/controls.h"

namespace picmove::ui {
namespace {

constexpr int kPictureSide = 160;
constexpr int kBorder = 4;
constexpr int kSide = kPictureSide + 2 * kBorder;
constexpr int kGap = 4;

}  // namespace

QSize PicturePreview::picture_box() {
    return {kPictureSide, kPictureSide};
}

PicturePreview::PicturePreview(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("picturePreview"));
    resize(kSide, kSide);
    setFrameShape(QFrame::Box);
    // The frame is part of the border: a frame 1 pixel wide leaves a margin of 3, and 160 of the
    // 168 pixels stay for the picture.
    setMargin(kBorder - frameWidth());
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    setFont(simsun(12));
}

// An empty palette sets no colour of its own: the preview takes the skin's again.
void PicturePreview::show_loading() {
    setPalette(QPalette());
    setText(QStringLiteral("正在载入图片…"));
}

void PicturePreview::show_picture(const QImage& picture) {
    setPalette(QPalette());
    setPixmap(QPixmap::fromImage(picture));
}

void PicturePreview::show_failure(const QString& why) {
    set_text_colour(this, failure_colour());
    setText(why);
}

void PicturePreview::place_over(const AddressListView* list, int row) {
    const QWidget* rows = list->viewport();
    const QRect area(rows->mapTo(parentWidget(), QPoint(0, 0)), rows->size());
    const QRect row_rect = list->visualRect(list->model()->index(row, 0));
    const bool row_below_middle = row_rect.center().y() > rows->height() / 2;
    // right() is the last pixel inside, hence the 1 added: an area from 0 to 399 gives x = 228,
    // and pixels 396 to 399 stay free.
    const int x = area.right() - kSide - kGap + 1;
    const int y = row_below_middle ? area.top() + kGap : area.bottom() - kSide - kGap + 1;
    move(x, y);
}

}  // namespace picmove::ui
