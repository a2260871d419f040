#pragma once

// The preview of the one row selected in the address list, beside the list: the picture, scaled
// to fit, or what keeps it from showing.

#include <QImage>
#include <QLabel>

namespace picmove::ui {

class PicturePreview final : public QLabel {
    Q_OBJECT

  public:
    // The widths the seller may give the preview, and the one it has until then.
    static constexpr int kLeastWidth = 120;
    static constexpr int kWidth = 168;
    static constexpr int kMostWidth = 320;

    // The largest picture the preview draws, at its widest: pictures are decoded to this size and
    // scaled down to the preview's own.
    static QSize largest_picture_box();

    explicit PicturePreview(QWidget* parent);

    // Where the picture is drawn now, inside the frame.
    QSize picture_box() const;

    void show_loading();
    void show_picture(const QImage& picture);
    void show_failure(const QString& why);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void draw_picture();

    // The picture as decoded, kept while it shows: a preview made wider draws it larger again.
    QImage picture_;
};

}  // namespace picmove::ui
