#pragma once

// The address list and the preview beside it, with the line between them that the seller drags
// to move width from one to the other. The preview shows only while there is a row to preview:
// the list then narrows by the preview's width and takes it back when the preview goes, so the
// preview never lies over the rows.

#include <QSplitter>

namespace picmove::ui {

class AddressListView;
class PicturePreview;

class PreviewSplitter final : public QSplitter {
    Q_OBJECT

  public:
    // Takes both, the list filling the splitter and the preview hidden.
    PreviewSplitter(QWidget* parent, AddressListView* list, PicturePreview* preview);

    void show_preview();
    void hide_preview();

  private:
    PicturePreview* preview_;
    // The preview's width while it shows, as the seller last dragged it.
    int preview_width_;
};

}  // namespace picmove::ui
