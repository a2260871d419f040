#include "engine/run/picture_bytes.h"

#include <array>
#include <cstdint>

#include "base/text/digests.h"
#include "base/text/gbk_search.h"

namespace picmove::engine {
namespace {

struct Signature {
    std::string_view prefix;
    std::string_view type;
};

// Looked at in this order; the first prefix of the signature text wins.
constexpr std::array<Signature, 14> kSignatures = {{
    {"FFD8", "jpg"},
    {"0000020000", "tga"},
    {"0000100000", "tga"},
    {"474946383961", "gif"},
    {"474946383761", "gif"},
    {"89504E47", "png"},
    {"424D", "bmp"},
    {"0A", "pcx"},
    {"4D4D", "tiff"},
    {"4949", "tiff"},
    {"0000010001002020", "ico"},
    {"0000020001002020", "cur"},
    {"464F524D", "iff"},
    {"52494646", "ani"},
}};

}  // namespace

std::string signature_hex(std::string_view picture) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char byte : picture.substr(0, 10)) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

std::string picture_type_text(std::string_view picture) {
    const std::string hex = signature_hex(picture);
    for (const Signature& signature : kSignatures) {
        if (hex.starts_with(signature.prefix)) {
            return std::string(signature.type);
        }
    }
    return hex.substr(0, 10) + ".JPG";
}

std::string picture_file_name(std::string_view address, std::string_view picture) {
    return base::md5_hex(address).substr(8, 16) + "." + picture_type_text(picture);
}

bool is_usable_picture(std::string_view picture) {
    if (picture.empty() || picture == kPlaceholderGif) {
        return false;
    }
    const std::string_view as_text = picture.substr(0, picture.find('\0'));
    return as_text != "No input file specified.\n" && as_text.find("404") == std::string_view::npos;
}

namespace {

std::size_t text_start(std::string_view body) {
    std::size_t start = 0;
    if (body.starts_with("\xEF\xBB\xBF")) {
        start = 3;
    }
    while (start < body.size() && (body[start] == ' ' || body[start] == '\t' ||
                                   body[start] == '\r' || body[start] == '\n')) {
        ++start;
    }
    return start;
}

}  // namespace

bool is_html_page(std::string_view body) {
    const std::size_t start = text_start(body);
    return (start < body.size() && body[start] == '<') ||
           base::find_text_folded(body, "<html") != std::string_view::npos;
}

bool is_web_page(std::string_view bytes) {
    // A page names its elements within its first few kilobytes; reading no further keeps the
    // test cheap on a picture of many megabytes.
    constexpr std::size_t kLooked = 4096;
    const std::size_t start = text_start(bytes);
    if (start >= bytes.size() || bytes[start] != '<') {
        return false;
    }
    const std::string_view head = bytes.substr(start, kLooked);
    for (const std::string_view element : {"<html", "<head", "<body", "<!doctype html"}) {
        if (base::find_text_folded(head, element) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

namespace {

// Each walk follows the picture's structure by its length fields, so that an end marker inside
// the data of an earlier block (the thumbnail that a camera puts into a JPEG's EXIF segment, the
// bytes "IEND" inside compressed data) does not make a cut picture whole. Where the bytes leave
// the structure the walk knows, it looks for the end marker in the rest.

unsigned byte_at(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t big_endian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value = (value << 8) | byte_at(bytes, at + i);
    }
    return value;
}

bool jpeg_has_end(std::string_view jpeg) {
    constexpr std::string_view kEnd{"\xFF\xD9"};
    std::size_t at = 2;
    while (at + 1 < jpeg.size() && byte_at(jpeg, at) == 0xFF) {
        const unsigned marker = byte_at(jpeg, at + 1);
        if (marker == 0xD9) {
            return true;
        }
        if (marker == 0xFF) {
            ++at;  // a fill byte before a marker
            continue;
        }
        if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a length
            continue;
        }
        if (at + 4 > jpeg.size()) {
            return false;
        }
        const std::size_t length = big_endian(jpeg, at + 2, 2);
        if (length < 2) {
            break;
        }
        at += 2 + length;
        if (marker == 0xDA) {
            // In the scan data that follows, every FF of the picture is followed by 00 or a
            // restart marker: an FF D9 there is the end.
            break;
        }
    }
    return jpeg.find(kEnd, at) != std::string_view::npos;
}

bool is_chunk_type(std::string_view type) {
    for (const char c : type) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

bool png_has_end(std::string_view png) {
    // A chunk is its length, its type, its data and a CRC of four bytes.
    std::size_t at = 8;
    while (at + 8 <= png.size()) {
        const std::string_view type = png.substr(at + 4, 4);
        if (!is_chunk_type(type)) {
            return png.find("IEND", at) != std::string_view::npos;
        }
        const std::size_t next = at + 12 + big_endian(png, at, 4);
        if (type == "IEND") {
            return next <= png.size();
        }
        at = next;
    }
    return false;
}

// Skips a colour table that the flags byte announces.
std::size_t after_colour_table(std::size_t at, unsigned flags) {
    return (flags & 0x80) != 0 ? at + (std::size_t{3} << ((flags & 0x07) + 1)) : at;
}

bool gif_has_end(std::string_view gif) {
    constexpr std::size_t kScreenEnd = 13;  // the header and the logical screen descriptor
    if (gif.size() < kScreenEnd) {
        return false;
    }
    std::size_t at = after_colour_table(kScreenEnd, byte_at(gif, 10));
    while (at < gif.size()) {
        const unsigned introducer = byte_at(gif, at);
        if (introducer == 0x3B) {
            return true;
        }
        if (introducer == 0x21) {
            at += 2;  // the extension's label
        } else if (introducer == 0x2C) {
            constexpr std::size_t kDescriptor = 10;
            if (at + kDescriptor > gif.size()) {
                return false;
            }
            // The image's own colour table, then the byte of the LZW code size.
            at = after_colour_table(at + kDescriptor, byte_at(gif, at + kDescriptor - 1)) + 1;
        } else {
            return gif.find('\x3B', at) != std::string_view::npos;
        }
        // Data sub-blocks, each led by its size, up to the empty one.
        while (at < gif.size() && gif[at] != '\0') {
            at += 1 + byte_at(gif, at);
        }
        ++at;
    }
    return false;
}

}  // namespace

bool is_cut_short(std::string_view picture) {
    const std::string type = picture_type_text(picture);
    if (type == "jpg") {
        return !jpeg_has_end(picture);
    }
    if (type == "png") {
        return !png_has_end(picture);
    }
    if (type == "gif") {
        return !gif_has_end(picture);
    }
    return false;
}

}  // namespace picmove::engine
