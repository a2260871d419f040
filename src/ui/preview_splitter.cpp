#include "ui/preview_splitter.h"

#include "ui/address_list_view.h"
#include "ui/picture_preview.h"

namespace picmove::ui {

PreviewSplitter::PreviewSplitter(QWidget* parent, AddressListView* list, PicturePreview* preview)
    : QSplitter(Qt::Horizontal, parent), preview_(preview), preview_width_(PicturePreview::kWidth) {
    setChildrenCollapsible(false);
    addWidget(list);
    addWidget(preview);
    // A splitter resized keeps the preview's width and gives the rest to the list.
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    preview->hide();
    connect(this, &QSplitter::splitterMoved, this, [this] { preview_width_ = sizes().at(1); });
}

void PreviewSplitter::show_preview() {
    if (!preview_->isHidden()) {
        return;
    }
    preview_->show();
    // The line between the two shows with the preview, and only once the splitter looks again.
    refresh();
    const int room = contentsRect().width() - handleWidth();
    setSizes({room - preview_width_, preview_width_});
}

void PreviewSplitter::hide_preview() {
    preview_->hide();
    refresh();
}

}  // namespace picmove::ui
