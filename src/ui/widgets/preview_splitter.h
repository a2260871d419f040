#pragma once

// The address list and the preview beside it, with the line between them that the seller drags
// to move width from one to the other. The preview shows only while there is a row to preview:
// the list then narrows by the preview's width and takes it back when the preview goes, so the
// preview never lies over the rows.
//
// The preview's width outlives the session in the options file: it is read when the window is
// made and stored shortly after the seller last moved the line, or when the window goes.

#include <QSplitter>
#include <filesystem>

class QTimer;

namespace picmove::ui {

class AddressListView;
class PicturePreview;

class PreviewSplitter final : public QSplitter {
    Q_OBJECT

  public:
    // Takes both, the list filling the splitter and the preview hidden.
    PreviewSplitter(QWidget* parent, AddressListView* list, PicturePreview* preview,
                    std::filesystem::path options_file);
    ~PreviewSplitter() override;

    void show_preview();
    void hide_preview();

  private:
    void store_width() const;

    PicturePreview* preview_;
    std::filesystem::path options_file_;
    // The preview's width while it shows, as the seller last dragged it.
    int preview_width_;
    // Runs from the last move of the line: a drag stores the width once, where it ends.
    QTimer* store_timer_;
};

}  // namespace picmove::ui
