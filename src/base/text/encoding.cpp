#include "base/text/encoding.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/text/gbk_search.h"

namespace picmove::base {
namespace {

enum class Source { gbk, utf8, utf16le };

// How many input bytes one unconvertible or invalid character takes, so that the conversion can
// put "?" in its place and go on.
std::size_t unit_length(Source source, std::string_view rest) {
    const auto c = static_cast<unsigned char>(rest[0]);
    switch (source) {
        case Source::gbk:
            return 1;
        case Source::utf16le: {
            if (rest.size() >= 4) {
                const auto high = static_cast<unsigned char>(rest[1]);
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
                    return 1;
                }
            }
            return length;
        }
    }
    return 1;
}

std::string question_mark(const char* target) {
    return std::string_view(target) == "UTF-16LE" ? std::string("?\0", 2) : std::string("?");
}

// The input bytes of the character at the start of rest that a second encoding is to try when
// the first refuses it; 0 for none.
using FallbackUnit = std::size_t (*)(std::string_view rest);

std::size_t no_fallback(std::string_view) {
    return 0;
}

std::size_t gb18030_character(std::string_view rest) {
    if (starts_four_byte_character(rest)) {
        return 4;
    }
    return is_gbk_lead_byte(static_cast<unsigned char>(rest[0])) && rest.size() >= 2 ? 2 : 1;
}

std::size_t utf16le_character(std::string_view rest) {
    return unit_length(Source::utf16le, rest);
}

std::size_t utf8_character(std::string_view rest) {
    return unit_length(Source::utf8, rest);
}

// The room the output is first given; the conversion grows it when the text needs more.
using OutputRoom = std::size_t (*)(std::string_view in);

std::size_t twice_the_input(std::string_view in) {
    return in.size() * 2 + 16;
}

// UTF-16 into GBK or GB18030: one byte for an ASCII unit, two for any other, which is the whole
// output but for characters GBK lacks. A package read from UTF-16 is hundreds of megabytes: twice
// its input would be far more memory than its text ever takes.
std::size_t gbk_room_for_utf16le(std::string_view in) {
    std::size_t ascii = 0;
    for (std::size_t i = 0; i + 1 < in.size(); i += 2) {
        ascii += in[i + 1] == '\0' && static_cast<unsigned char>(in[i]) < 0x80 ? 1 : 0;
    }
    return (in.size() / 2 - ascii) * 2 + ascii + 16;
}

struct Encodings {
    const char* from;
    const char* to;
    // A second conversion for what the first refuses, character by character.
    const char* fallback_from = nullptr;
    const char* fallback_to = nullptr;
    FallbackUnit fallback_unit = no_fallback;
    OutputRoom room = twice_the_input;
};

// The character at the start of rest converted alone by the fallback, or nothing.
std::optional<std::string> convert_alone(iconv_t fallback, std::string_view character) {
    char buffer[16];
    char* in_ptr = const_cast<char*>(character.data());
    std::size_t in_left = character.size();
    char* out_ptr = buffer;
    std::size_t out_left = sizeof buffer;
    iconv(fallback, nullptr, nullptr, nullptr, nullptr);
    if (iconv(fallback, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<std::size_t>(-1) ||
        in_left != 0) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<std::size_t>(out_ptr - buffer));
}

const auto kNoConversion = reinterpret_cast<iconv_t>(-1);

}  // namespace

// The conversions of one direction, opened once for any number of texts: the fallback at the
// first character the main conversion refuses, as most texts have none.
class Conversions {
  public:
    explicit Conversions(const Encodings& encodings)
        : encodings_(encodings), main_(iconv_open(encodings.to, encodings.from)) {}
    ~Conversions() {
        for (const iconv_t cd : {main_, fallback_}) {
            if (cd != kNoConversion) {
                iconv_close(cd);
            }
        }
    }
    Conversions(const Conversions&) = delete;
    Conversions& operator=(const Conversions&) = delete;

    bool opened() const { return main_ != kNoConversion; }

    // Appends in, converted, to out; false when some of it became "?".
    bool append(std::string_view in, Source source, std::string& out);

  private:
    // The character converted alone by the fallback, or nothing.
    std::optional<std::string> fallback_for(std::string_view character);

    const Encodings encodings_;
    iconv_t main_;
    iconv_t fallback_ = kNoConversion;
    bool fallback_opened_ = false;
};

std::optional<std::string> Conversions::fallback_for(std::string_view character) {
    if (encodings_.fallback_from == nullptr || character.empty()) {
        return std::nullopt;
    }
    if (!fallback_opened_) {
        fallback_ = iconv_open(encodings_.fallback_to, encodings_.fallback_from);
        fallback_opened_ = true;
    }
    if (fallback_ == kNoConversion) {
        return std::nullopt;
    }
    return convert_alone(fallback_, character);
}

bool Conversions::append(std::string_view in, Source source, std::string& out) {
    bool whole = true;
    const std::string replacement = question_mark(encodings_.to);
    // A text before that stopped inside a character leaves nothing behind for this one.
    iconv(main_, nullptr, nullptr, nullptr, nullptr);
    const std::size_t start = out.size();
    std::size_t used = start;
    out.resize(start + encodings_.room(in));
    char* in_ptr = const_cast<char*>(in.data());
    std::size_t in_left = in.size();
    while (in_left > 0) {
        char* out_ptr = out.data() + used;
        std::size_t out_left = out.size() - used;
        const std::size_t result = iconv(main_, &in_ptr, &in_left, &out_ptr, &out_left);
        used = out.size() - out_left;
        if (result != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            // By what the rest of the input may take, not by doubling: a few characters past the
            // first room must not cost a second copy of a package's text.
            out.resize(out.size() + std::max((out.size() - start) / 8, in_left * 2) + 16);
            continue;
        }
        // EILSEQ or EINVAL: the character at in_ptr cannot be converted or is cut off.
        const std::string_view rest(in_ptr, in_left);
        const std::size_t unit = std::min(rest.size(), encodings_.fallback_unit(rest));
        const std::optional<std::string> stand_in = fallback_for(rest.substr(0, unit));
        const std::size_t skip = stand_in ? unit : std::min(in_left, unit_length(source, rest));
        whole = whole && stand_in.has_value();
        const std::string& bytes = stand_in ? *stand_in : replacement;
        if (out.size() - used < bytes.size()) {
            out.resize(out.size() + (out.size() - start) + bytes.size());
        }
        out.replace(used, bytes.size(), bytes);
        used += bytes.size();
        in_ptr += skip;
        in_left -= skip;
    }
    out.resize(used);
    return whole;
}

namespace {

Conversion convert(std::string_view in, Source source, const Encodings& encodings) {
    Conversion converted;
    if (in.empty()) {
        return converted;
    }
    Conversions conversions(encodings);
    if (!conversions.opened()) {
        converted.whole = false;
        return converted;
    }
    converted.whole = conversions.append(in, source, converted.text);
    return converted;
}

const Encodings kGbkToUtf8{"CP936", "UTF-8", "GB18030", "UTF-8", gb18030_character};

// Eight bytes at a time: the rows of a listing are close to a million, nearly all of them ASCII.
bool is_ascii(std::string_view text) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080u;
    std::uint64_t seen = 0;
    std::size_t at = 0;
    for (; at + sizeof seen <= text.size(); at += sizeof seen) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        seen |= word;
    }
    for (; at < text.size(); ++at) {
        seen |= static_cast<unsigned char>(text[at]);
    }
    return (seen & kHighBits) == 0;
}

std::string_view even_part(std::string_view utf16le) {
    return utf16le.substr(0, utf16le.size() & ~std::size_t{1});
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
        if (length == 1) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string gbk_to_utf8(std::string_view gbk) {
    return convert(gbk, Source::gbk, kGbkToUtf8).text;
}

GbkToUtf8::GbkToUtf8() = default;
GbkToUtf8::~GbkToUtf8() = default;

void GbkToUtf8::append(std::string_view gbk, std::string& out) {
    if (is_ascii(gbk)) {
        out.append(gbk);
        return;
    }
    if (!conversions_) {
        conversions_ = std::make_unique<Conversions>(kGbkToUtf8);
    }
    if (conversions_->opened()) {
        conversions_->append(gbk, Source::gbk, out);
    }
}

std::string utf8_to_gbk(std::string_view utf8) {
    return convert(utf8, Source::utf8, {"UTF-8", "CP936"}).text;
}

std::string utf16le_to_gbk(std::string_view utf16le) {
    return convert(even_part(utf16le), Source::utf16le,
                   {"UTF-16LE", "CP936", nullptr, nullptr, no_fallback, gbk_room_for_utf16le})
        .text;
}

std::string gbk_to_utf16le(std::string_view gbk) {
    return convert(gbk, Source::gbk,
                   {"CP936", "UTF-16LE", "GB18030", "UTF-16LE", gb18030_character})
        .text;
}

std::string utf8_to_utf16le(std::string_view utf8) {
    return convert(utf8, Source::utf8, {"UTF-8", "UTF-16LE"}).text;
}

std::string utf16le_to_utf8(std::string_view utf16le) {
    return convert(even_part(utf16le), Source::utf16le, {"UTF-16LE", "UTF-8"}).text;
}

Conversion utf16le_to_gb18030(std::string_view utf16le) {
    Conversion converted = convert(
        even_part(utf16le), Source::utf16le,
        {"UTF-16LE", "CP936", "UTF-16LE", "GB18030", utf16le_character, gbk_room_for_utf16le});
    if (utf16le.size() % 2 != 0) {
        converted.text += '?';
        converted.whole = false;
    }
    return converted;
}

std::string utf8_to_gb18030(std::string_view utf8) {
    return convert(utf8, Source::utf8, {"UTF-8", "CP936", "UTF-8", "GB18030", utf8_character}).text;
}

std::string gb18030_to_utf16le(std::string_view gb18030) {
    // Code page 936's one byte of its own, the euro sign, which GB18030 keeps elsewhere.
    return convert(gb18030, Source::gbk,
                   {"GB18030", "UTF-16LE", "CP936", "UTF-16LE", gb18030_character})
        .text;
}

bool has_four_byte_characters(std::string_view gb18030) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(gb18030.data());
    const std::size_t size = gb18030.size();
    std::size_t at = 0;
    while (at < size) {
        if (bytes[at] < 0x81 || bytes[at] == 0xFF) {
            ++at;
            continue;
        }
        if (at + 1 < size && bytes[at + 1] >= 0x30 && bytes[at + 1] <= 0x39) {
            return true;
        }
        at += 2;
    }
    return false;
}

bool holds_only_gbk(std::string_view gb18030) {
    constexpr std::size_t kPart = std::size_t{1} << 16;
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    // Converted part by part into a buffer that is thrown away: the text may be hundreds of
    // megabytes. A byte gives at most two of UTF-16.
    std::string out(kPart * 2, '\0');
    char* in_ptr = const_cast<char*>(gb18030.data());
    std::size_t in_left = gb18030.size();
    bool whole = true;
    while (in_left > 0 && whole) {
        const std::size_t part = std::min(in_left, kPart);
        std::size_t part_left = part;
        char* out_ptr = out.data();
        std::size_t out_left = out.size();
        const std::size_t result = iconv(cd, &in_ptr, &part_left, &out_ptr, &out_left);
        const bool last_part = part == in_left;
        in_left -= part - part_left;
        // A character cut at the end of a part goes with the next one; anything else refused is
        // a sequence that GBK does not have.
        whole = result != static_cast<std::size_t>(-1) || (errno == EINVAL && !last_part);
    }
    iconv_close(cd);
    return whole;
}

}  // namespace picmove::base
