#pragma once

// What the bytes of a downloaded picture say: its type, the name it is stored or uploaded under,
// and whether they are a picture at all.

#include <string>
#include <string_view>

namespace picmove::engine {

// A 1x1 GIF that some image hosts answer instead of a missing picture.
inline constexpr std::string_view kPlaceholderGif{
    "\x47\x49\x46\x38\x39\x61\x01\x00\x01\x00\x91\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"
    "\x00\x00\x00\x21\xF9\x04\x01\x00\x00\x02\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02"
    "\x02\x54\x01\x00\x3B",
    49};

// The first ten bytes as upper-case hexadecimal digits.
std::string signature_hex(std::string_view picture);

// "jpg", "tga", "gif", "png", "bmp", "pcx", "tiff", "ico", "cur", "iff" or "ani" by the first
// signature that fits; otherwise the first ten digits of the signature and ".JPG".
std::string picture_type_text(std::string_view picture);

// Digits 9 to 24 of the MD5 of the address (GBK bytes), ".", the type text. Equal addresses get
// equal names, so a picture keeps its file across runs.
std::string picture_file_name(std::string_view address, std::string_view picture);

// Three-letter types give 20 bytes; anything longer means the bytes were not recognised as a
// picture (and tiff, which the downloader therefore always fetches a second time).
inline bool names_unrecognised_content(std::string_view file_name) {
    return file_name.size() > 20;
}

// The empty-result test: no bytes, the text "No input file specified.\n", "404" in the text before
// the first zero byte, or the placeholder GIF make a download unusable.
bool is_usable_picture(std::string_view picture);

// A body that is a web page (a login, error or shop page) rather than a picture or a service's
// answer: it starts with "<" after a byte-order mark and white space, or holds "<html".
bool is_html_page(std::string_view body);

// Downloaded bytes that are a web page and no picture: they begin with "<" and name an html, head
// or body element near their start. A picture in SVG begins with "<" as well, and names none.
bool is_web_page(std::string_view bytes);

// A JPEG, PNG or GIF by the type test whose bytes stop before the picture's end: the JPEG's end
// marker (FF D9), the PNG's IEND chunk, the GIF's trailer (3B). Bytes after the end are allowed,
// as real files carry them. A server that sends only the start of a picture under a matching
// Content-Length gives such bytes; the other types are never taken as cut.
bool is_cut_short(std::string_view picture);

// What a run takes for a picture: bytes that pass the empty-result test, are no web page and no
// picture cut short. Any other bytes are stored as they came, even in a format the type test does
// not know.
inline bool is_picture_download(std::string_view bytes) {
    return is_usable_picture(bytes) && !is_web_page(bytes) && !is_cut_short(bytes);
}

}  // namespace picmove::engine
