#include "package/package_file.h"

#include <algorithm>

#include "base/text/encoding.h"

namespace picmove::package {

namespace {

bool is_utf16(std::string_view bytes) {
    return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
}

// Where the text of the file ends: at its first zero byte, or for UTF-16 at its first zero
// character; the file's size when it holds none.
std::size_t text_end(std::string_view bytes) {
    if (!is_utf16(bytes)) {
        return std::min(bytes.find('\0'), bytes.size());
    }
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == '\0' && bytes[i + 1] == '\0') {
            return i;
        }
    }
    return bytes.size();
}

}  // namespace

PackageRead read_package_text(std::string bytes) {
    const std::size_t end = text_end(bytes);
    PackageRead read;
    if (is_utf16(bytes)) {
        read.encoding = PackageEncoding::utf16le;
        base::Conversion converted =
            base::utf16le_to_gb18030(std::string_view(bytes).substr(2, end - 2));
        read.text = std::move(converted.text);
        read.whole = converted.whole;
        return read;
    }
    // Taken in by value and cut in place: packages run to hundreds of megabytes.
    bytes.resize(end);
    read.text = std::move(bytes);
    return read;
}

std::string package_text_from_bytes(std::string bytes) {
    return read_package_text(std::move(bytes)).text;
}

bool holds_text_after_zero(std::string_view bytes) {
    return bytes.find_first_not_of('\0', text_end(bytes)) != std::string_view::npos;
}

bool PackageStamp::operator==(const PackageStamp& other) const {
    return path == other.path && file == other.file;
}

std::optional<PackageStamp> stamp_package(const std::filesystem::path& path) {
    const std::optional<base::FileIdentity> file = base::identity_of(path);
    if (!file) {
        return std::nullopt;
    }
    PackageStamp stamp;
    stamp.path = path;
    stamp.file = *file;
    return stamp;
}

bool is_unchanged(const PackageStamp& stamp, const std::filesystem::path& path) {
    const std::optional<PackageStamp> now = stamp_package(path);
    return now && *now == stamp;
}

}  // namespace picmove::package
