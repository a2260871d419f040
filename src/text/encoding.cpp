/*
 * Converts between the encodings through iconv, with one shared loop behind all the public
 * conversions. When iconv stops at a character it cannot convert, the loop writes a question mark,
 * steps over the input that unit_length measures and goes on. The same measuring serves is_utf8,
 * which needs no iconv.
 */
#include "text/encoding.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstddef>

namespace picmove::text {
namespace {

enum class Source { gbk, utf8, utf16le };

// How many input bytes one unconvertible or invalid character takes, so that the conversion can
// put "?" in its place and go on.
std::size_t unit_length(Source source, std::string_view rest) {
    // Callers pass at least one byte.
    const auto c = static_cast<unsigned char>(rest[0]);
    switch (source) {
        case Source::gbk:
            // Only one byte is skipped, so the byte after it is tried as the start of a new
            // character.
            return 1;
        case Source::utf16le: {
            if (rest.size() >= 4) {
                const auto high = static_cast<unsigned char>(rest[1]);
                // The high byte of each unit comes second in little-endian order. U+1F600 is 3D D8
                // 00 DE: D8 and DE mark a surrogate pair, so all 4 bytes become one "?" instead of
                // two.
                if (high >= 0xD8 && high <= 0xDB) {
                    const auto low = static_cast<unsigned char>(rest[3]);
                    if (low >= 0xDC && low <= 0xDF) {
                        return 4;
                    }
                }
            }
            return 2;
        }
        case Source::utf8: {
            std::size_t length = 1;
            if (c >= 0xF0 && c <= 0xF4) {
                length = 4;
            } else if (c >= 0xE0) {
                length = 3;
            } else if (c >= 0xC2 && c <= 0xDF) {
                length = 2;
            }
            if (length > rest.size()) {
                return 1;
            }
            for (std::size_t i = 1; i < length; ++i) {
                if ((static_cast<unsigned char>(rest[i]) & 0xC0) != 0x80) {
                    // Takes the lead byte alone, so that a good character after it survives: E4 41
                    // becomes "?A".
                    return 1;
                }
            }
            return length;
        }
    }
    return 1;
}

std::string question_mark(const char* target) {
    // The length is given because the second byte of the UTF-16LE form is zero and would end a C
    // string.
    return std::string_view(target) == "UTF-16LE" ? std::string("?\0", 2) : std::string("?");
}

// The result is also empty when iconv does not know the pair of encodings, so empty output does
// not prove empty input.
std::string convert(std::string_view in, Source source, const char* from, const char* to) {
    std::string out;
    if (in.empty()) {
        return out;
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return out;
    }
    const std::string replacement = question_mark(to);
    // Twice the input covers ASCII going to UTF-16LE, where each byte becomes two; the E2BIG
    // branch handles a shortage.
    out.resize(in.size() * 2 + 16);
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    std::size_t used = 0;
    while (in_left > 0) {
        // Worked out anew on each pass, since a resize may have moved the buffer.
        char* out_ptr = out.data() + used;
        std::size_t out_left = out.size() - used;
        const std::size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
        used = out.size() - out_left;
        if (result != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            // iconv has already moved in_ptr past what it converted, so the next pass carries on
            // from there and repeats nothing.
            out.resize(out.size() * 2);
            continue;
        }
        // EILSEQ or EINVAL: the character at in_ptr cannot be converted or is cut off.
        if (out.size() - used < replacement.size()) {
            out.resize(out.size() * 2);
        }
        // Overwrites spare room of equal length, so the buffer's size stays the same and only used
        // advances.
        out.replace(used, replacement.size(), replacement);
        used += replacement.size();
        const std::size_t skip =
            std::min(in_left, unit_length(source, std::string_view(in_ptr, in_left)));
        in_ptr += skip;
        in_left -= skip;
    }
    iconv_close(cd);
    out.resize(used);
    return out;
}

}  // namespace

bool is_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = unit_length(Source::utf8, text.substr(at));
        // At a byte of 0x80 or above, a length of 1 means a stray, broken or cut-off sequence.
        if (length == 1) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string gbk_to_utf8(std::string_view gbk) {
    return convert(gbk, Source::gbk, "CP936", "UTF-8");
}

std::string utf8_to_gbk(std::string_view utf8) {
    return convert(utf8, Source::utf8, "UTF-8", "CP936");
}

std::string utf16le_to_gbk(std::string_view utf16le) {
    // Clearing the lowest bit rounds the size down to even: 7 bytes become 6.
    return convert(utf16le.substr(0, utf16le.size() & ~std::size_t{1}), Source::utf16le, "UTF-16LE",
                   "CP936");
}

std::string gbk_to_utf16le(std::string_view gbk) {
    return convert(gbk, Source::gbk, "CP936", "UTF-16LE");
}

std::string utf8_to_utf16le(std::string_view utf8) {
    return convert(utf8, Source::utf8, "UTF-8", "UTF-16LE");
}

std::string utf16le_to_utf8(std::string_view utf16le) {
    return convert(utf16le.substr(0, utf16le.size() & ~std::size_t{1}), Source::utf16le, "UTF-16LE",
                   "UTF-8");
}

}  // namespace picmove::text
