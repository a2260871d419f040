#pragma once

// The small preview of the one row selected in the address list: the picture, scaled to fit, or
// what keeps it from showing. It lies over a corner of the list away from the selected row.

#include <QLabel>

class QImage;

namespace picmove::ui {

class AddressListView;

class PicturePreview final : public QLabel {
    Q_OBJECT

  public:
    // Where the picture is drawn, inside the frame.
    static QSize picture_box();

    explicit PicturePreview(QWidget* parent);

    void show_loading();
    void show_picture(const QImage& picture);
    void show_failure(const QString& why);

    // Over the right edge of the list's rows, at the top when the row is in the lower half of
    // the rows shown and at the bottom otherwise. The preview and the list share their parent.
    void place_over(const AddressListView* list, int row);
};

}  // namespace picmove::ui
