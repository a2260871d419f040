#pragma once

// Small pictures that a run takes whole: the type test knows them and each ends where its format
// says, so that a test of storing, uploading or reporting is not failed as a picture cut short.
// They are not meant to be decoded: the filler stands for the compressed data as it is.

#include <cstddef>
#include <string>
#include <string_view>

namespace picmove::test {

// The start of a JPEG, a JFIF segment, a scan header, the filler as scan data (no FF in it) and
// the end marker.
inline std::string jpeg_picture(std::string_view filler) {
    using namespace std::string_literals;
    return "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"s +
           "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00"s + std::string(filler) + "\xFF\xD9";
}

// One PNG chunk: its length, type, data and a CRC left zero.
inline std::string png_chunk(std::string_view type, std::string_view data) {
    std::string chunk;
    for (int shift = 24; shift >= 0; shift -= 8) {
        chunk += static_cast<char>((data.size() >> shift) & 0xFF);
    }
    chunk += type;
    chunk += data;
    chunk += std::string(4, '\0');
    return chunk;
}

// The signature, the IHDR of a 1x1 picture, one IDAT chunk of the filler and IEND.
inline std::string png_picture(std::string_view filler) {
    using namespace std::string_literals;
    return "\x89PNG\r\n\x1A\n"s +
           png_chunk("IHDR", "\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00"s) +
           png_chunk("IDAT", filler) + png_chunk("IEND", "");
}

// A GIF89a of one 1x1 image without colour tables, the filler in its data sub-blocks, and the
// trailer.
inline std::string gif_picture(std::string_view filler) {
    using namespace std::string_literals;
    std::string gif =
        "GIF89a\x01\x00\x01\x00\x00\x00\x00"s + "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02"s;
    for (std::size_t at = 0; at < filler.size(); at += 255) {
        const std::string_view block = filler.substr(at, 255);
        gif += static_cast<char>(block.size());
        gif += block;
    }
    return gif + "\x00\x3B"s;
}

}  // namespace picmove::test
