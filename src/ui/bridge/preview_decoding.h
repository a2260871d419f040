#pragma once

// A preview's picture decoded from its encoded bytes to the size it is drawn at, refused when it
// would take too long or too much memory, and stopped once the seller has left its row.
//
// What a stop reaches: the reader takes the bytes one read at a time, and the read after the row
// was left is refused. A PNG or JPEG reader reads a few kilobytes at a time as it decodes: a PNG
// decode then ends at once, a JPEG one goes through its remaining rows without their bytes, which
// is quick at the preview's small size. A reader cannot be stopped between two of its reads, and a
// reader that takes all the bytes at once (other formats) decodes the whole picture first.

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace picmove::ui {

// No decoded picture, not even on its way to the preview's size, takes more memory: main() sets
// it as the allocation limit of every picture reader of the program, none of whose own pictures
// comes near it.
inline constexpr int kPreviewDecodeLimitMegabytes = 64;

// What a look at a row came to: the picture, or why there is none (one or two lines).
struct PreviewLook {
    QImage picture;
    QString failure;
};

// A look that gave no picture: what went wrong, and why on the line below.
PreviewLook failed_look(const char* what, const QString& why);

// True once the row has been left for another; asked from the decoding thread.
using LookLeft = std::function<bool()>;

// The picture scaled to fit box, or why it cannot show; nothing when the row was left before the
// picture was whole, since what a stopped reader gives is no picture of the row.
std::optional<PreviewLook> decode_preview(const std::string& bytes, QSize box,
                                          const LookLeft& left);

}  // namespace picmove::ui
