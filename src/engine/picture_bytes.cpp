#include "engine/picture_bytes.h"

#include <array>

#include "text/digests.h"
#include "text/gbk_search.h"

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
    // Unsigned, so that a byte such as 0xFF shifts to 15 and not to a negative index. Shorter
    // input simply gives fewer digits.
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
    // Ten digits are five bytes: content starting with "<html" gives "3C68746D6C.JPG". Empty
    // content gives just ".JPG".
    return hex.substr(0, 10) + ".JPG";
}

std::string picture_file_name(std::string_view address, std::string_view picture) {
    // 16 digits, the dot and "jpg" make 20 bytes. Empty content makes 21, so it too counts as
    // unrecognised.
    return text::md5_hex(address).substr(8, 16) + "." + picture_type_text(picture);
}

bool is_usable_picture(std::string_view picture) {
    if (picture.empty() || picture == kPlaceholderGif) {
        return false;
    }
    // Without a zero byte the whole content is searched; with one, a "404" further on in binary
    // data does not count.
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
           text::find_text_folded(body, "<html") != std::string_view::npos;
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
        if (text::find_text_folded(head, element) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace picmove::engine
