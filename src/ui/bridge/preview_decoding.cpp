#include "ui/bridge/preview_decoding.h"

#include <QIODevice>
#include <QImageReader>
#include <algorithm>
#include <cstddef>
#include <utility>

namespace picmove::ui {
namespace {

// About what a reader goes through in two or three seconds: a 790 pixels wide detail picture
// may be 126000 tall.
constexpr qint64 kMostPixels = 100'000'000;

qint64 pixels(QSize size) {
    return qint64(size.width()) * size.height();
}

// The encoded bytes as a reader takes them, one read at a time, that refuse the next read once
// the row has been left: the decode then ends as at a cut-off file. Not a QBuffer: the JPEG
// reader takes a buffer's bytes all at once, past every read.
class StoppableBytes final : public QIODevice {
  public:
    StoppableBytes(const std::string& bytes, LookLeft left)
        : bytes_(bytes), left_(std::move(left)) {}

    qint64 size() const override { return static_cast<qint64>(bytes_.size()); }

  protected:
    qint64 readData(char* data, qint64 most) override {
        if (left_()) {
            return -1;
        }
        const auto at = static_cast<std::size_t>(pos());
        const std::size_t count =
            std::min(static_cast<std::size_t>(most), bytes_.size() - std::min(at, bytes_.size()));
        std::copy_n(bytes_.data() + at, count, data);
        return static_cast<qint64>(count);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

  private:
    const std::string& bytes_;
    LookLeft left_;
};

}  // namespace

PreviewLook failed_look(const char* what, const QString& why) {
    return {{}, QString::fromUtf8(what) + QStringLiteral("\n原因：") + why};
}

// The picture scaled to fit the box. A reader that can decodes straight to that size, row by
// row (PNG and JPEG can), so a long detail picture takes the memory of the few pixels drawn; one
// that cannot decodes the whole picture first, and then its full size is what counts. A picture
// whose header claims more pixels than the reader goes through in a few seconds is refused before
// it is read: even at the small size, its rows would keep the thread busy for minutes. The
// allocation limit set on every reader refuses the rest whose headers lie.
std::optional<PreviewLook> decode_preview(const std::string& bytes, QSize box,
                                          const LookLeft& left) {
    StoppableBytes device(bytes, left);
    // Unbuffered, so that each read of the reader comes to the bytes and their stop.
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QImageReader reader(&device);
    const QSize size = reader.size();
    if (size.isValid()) {
        const bool shrinks = size.width() > box.width() || size.height() > box.height();
        const QSize drawn =
            shrinks ? size.scaled(box, Qt::KeepAspectRatio).expandedTo({1, 1}) : size;
        const QSize held = reader.supportsOption(QImageIOHandler::ScaledSize) ? drawn : size;
        constexpr qint64 kLimit = qint64(kPreviewDecodeLimitMegabytes) * 1024 * 1024;
        if (pixels(size) > kMostPixels || pixels(held) * 4 > kLimit) {
            return failed_look(
                "图片无法显示",
                QStringLiteral("图片尺寸过大（%1×%2）").arg(size.width()).arg(size.height()));
        }
        if (shrinks) {
            reader.setScaledSize(drawn);
        }
    }
    QImage picture = reader.read();
    if (left()) {
        return std::nullopt;
    }
    if (picture.isNull()) {
        return failed_look("图片无法显示", QStringLiteral("不是能显示的图片格式或已损坏"));
    }
    if (picture.width() > box.width() || picture.height() > box.height()) {
        picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return PreviewLook{std::move(picture), {}};
}

}  // namespace picmove::ui
