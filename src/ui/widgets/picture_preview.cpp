/*
 * Shows one of three things in a label: a loading text, a picture or a failure text. Both texts
 * clear picture_, and resizeEvent relies on that to redraw a picture but leave a text alone.
 */
#include "ui/widgets/picture_preview.h"

#include <QPixmap>

#include "ui/widgets/controls.h"

namespace picmove::ui {
namespace {

constexpr int kBorder = 4;

}  // namespace

QSize PicturePreview::largest_picture_box() {
    return {kMostWidth - 2 * kBorder, kMostWidth - 2 * kBorder};
}

PicturePreview::PicturePreview(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("picturePreview"));
    setMinimumWidth(kLeastWidth);
    setMaximumWidth(kMostWidth);
    setFrameShape(QFrame::Box);
    // Frame and margin together make up kBorder, which picture_box subtracts. frameWidth() depends
    // on the frame's shape, so the shape is set first.
    setMargin(kBorder - frameWidth());
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    setFont(simsun(12));
}

QSize PicturePreview::picture_box() const {
    // A preview of 168 by 200 leaves 160 by 192; the lower limit keeps the box from becoming
    // empty.
    return (size() - QSize(2 * kBorder, 2 * kBorder)).expandedTo({1, 1});
}

// An empty palette sets no colour of its own: the preview takes the skin's again.
void PicturePreview::show_loading() {
    picture_ = {};
    setPalette(QPalette());
    setText(QStringLiteral("正在载入图片…"));
}

void PicturePreview::show_picture(const QImage& picture) {
    picture_ = picture;
    setPalette(QPalette());
    draw_picture();
}

void PicturePreview::show_failure(const QString& why) {
    picture_ = {};
    set_text_colour(this, failure_colour());
    setText(why);
}

void PicturePreview::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (!picture_.isNull()) {
        draw_picture();
    }
}

// Scales from the kept picture each time, so repeated resizing does not add up losses, and never
// enlarges: 312 by 156 in a box of 160 by 192 becomes 160 by 80, while 100 by 50 stays as it is.
void PicturePreview::draw_picture() {
    const QSize box = picture_box();
    if (picture_.width() <= box.width() && picture_.height() <= box.height()) {
        setPixmap(QPixmap::fromImage(picture_));
        return;
    }
    setPixmap(
        QPixmap::fromImage(picture_.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace picmove::ui
