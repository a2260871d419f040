#include "ui/widgets/preview_splitter.h"

#include <QTimer>
#include <optional>
#include <string>

#include "config/ini_file.h"
#include "config/settings.h"
#include "ui/widgets/address_list_view.h"
#include "ui/widgets/picture_preview.h"

namespace picmove::ui {
namespace {

constexpr int kStoreDelayMs = 500;

// The width the file keeps; the preview's own when the file keeps none it can take.
int kept_width(const std::filesystem::path& file) {
    const Result<config::IniFile> ini = config::IniFile::load(file);
    if (!ini) {
        return PicturePreview::kWidth;
    }
    const std::optional<std::uint64_t> width = config::number_setting(
        *ini, config::kPreviewWidthKey, PicturePreview::kLeastWidth, PicturePreview::kMostWidth);
    return width ? static_cast<int>(*width) : PicturePreview::kWidth;
}

}  // namespace

PreviewSplitter::PreviewSplitter(QWidget* parent, AddressListView* list, PicturePreview* preview,
                                 std::filesystem::path options_file)
    : QSplitter(Qt::Horizontal, parent),
      preview_(preview),
      options_file_(std::move(options_file)),
      preview_width_(kept_width(options_file_)),
      store_timer_(new QTimer(this)) {
    setChildrenCollapsible(false);
    addWidget(list);
    addWidget(preview);
    // A splitter resized keeps the preview's width and gives the rest to the list.
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    preview->hide();
    store_timer_->setSingleShot(true);
    store_timer_->setInterval(kStoreDelayMs);
    connect(store_timer_, &QTimer::timeout, this, &PreviewSplitter::store_width);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        preview_width_ = sizes().at(1);
        store_timer_->start();
    });
}

PreviewSplitter::~PreviewSplitter() {
    if (store_timer_->isActive()) {
        store_width();
    }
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

// A width that cannot be stored still serves this session.
void PreviewSplitter::store_width() const {
    static_cast<void>(config::store_setting(options_file_, config::kPreviewWidthKey,
                                            std::to_string(preview_width_)));
}

}  // namespace picmove::ui
