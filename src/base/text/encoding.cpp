#include "base/text/encoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/text/charset_conversion.h"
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

std::string question_mark(Charset target) {
    return target == Charset::utf16le ? std::string("?\0", 2) : std::string("?");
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
    Charset from;
    Charset to;
    // A second conversion for what the first refuses, character by character.
    std::optional<Charset> fallback_from = std::nullopt;
    Charset fallback_to = Charset::utf8;
    FallbackUnit fallback_unit = no_fallback;
    OutputRoom room = twice_the_input;
};

// The character at the start of rest converted alone by the fallback, or nothing.
std::optional<std::string> convert_alone(CharsetConversion& fallback, std::string_view character) {
    char buffer[16];
    fallback.reset();
    const ConversionStep step = fallback.convert(character, buffer);
    if (step.stop != ConversionStep::Stop::done || step.read != character.size()) {
        return std::nullopt;
    }
    return std::string(buffer, step.written);
}

}  // namespace

// The conversions of one direction, opened once for any number of texts: the fallback at the
// first character the main conversion refuses, as most texts have none.
class Conversions {
  public:
    explicit Conversions(const Encodings& encodings)
        : encodings_(encodings), main_(encodings.from, encodings.to) {}

    bool opened() const { return main_.opened(); }

    // Appends in, converted, to out; false when some of it became "?".
    bool append(std::string_view in, Source source, std::string& out);

  private:
    // The character converted alone by the fallback, or nothing.
    std::optional<std::string> fallback_for(std::string_view character);

    const Encodings encodings_;
    CharsetConversion main_;
    std::optional<CharsetConversion> fallback_;
};

std::optional<std::string> Conversions::fallback_for(std::string_view character) {
    if (!encodings_.fallback_from || character.empty()) {
        return std::nullopt;
    }
    if (!fallback_) {
        fallback_.emplace(*encodings_.fallback_from, encodings_.fallback_to);
    }
    if (!fallback_->opened()) {
        return std::nullopt;
    }
    return convert_alone(*fallback_, character);
}

bool Conversions::append(std::string_view in, Source source, std::string& out) {
    bool whole = true;
    const std::string replacement = question_mark(encodings_.to);
    // A text before that stopped inside a character leaves nothing behind for this one.
    main_.reset();
    const std::size_t start = out.size();
    std::size_t used = start;
    out.resize(start + encodings_.room(in));
    std::size_t read = 0;
    while (read < in.size()) {
        const ConversionStep step = main_.convert(in.substr(read), std::span(out).subspan(used));
        used += step.written;
        read += step.read;
        const std::size_t in_left = in.size() - read;
        if (step.stop == ConversionStep::Stop::done) {
            break;
        }
        if (step.stop == ConversionStep::Stop::output_full) {
            // By what the rest of the input may take, not by doubling: a few characters past the
            // first room must not cost a second copy of a package's text.
            out.resize(out.size() + std::max((out.size() - start) / 8, in_left * 2) + 16);
            continue;
        }
        // The character at read cannot be converted or is cut off.
        const std::string_view rest = in.substr(read);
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
        read += skip;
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

const Encodings kGbkToUtf8{Charset::gbk, Charset::utf8, Charset::gb18030, Charset::utf8,
                           gb18030_character};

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
    return convert(utf8, Source::utf8, {Charset::utf8, Charset::gbk}).text;
}

std::string utf16le_to_gbk(std::string_view utf16le) {
    return convert(even_part(utf16le), Source::utf16le,
                   {.from = Charset::utf16le, .to = Charset::gbk, .room = gbk_room_for_utf16le})
        .text;
}

std::string gbk_to_utf16le(std::string_view gbk) {
    return convert(gbk, Source::gbk,
                   {Charset::gbk, Charset::utf16le, Charset::gb18030, Charset::utf16le,
                    gb18030_character})
        .text;
}

std::string utf8_to_utf16le(std::string_view utf8) {
    return convert(utf8, Source::utf8, {Charset::utf8, Charset::utf16le}).text;
}

std::string utf16le_to_utf8(std::string_view utf16le) {
    return convert(even_part(utf16le), Source::utf16le, {Charset::utf16le, Charset::utf8}).text;
}

Conversion utf16le_to_gb18030(std::string_view utf16le) {
    Conversion converted = convert(even_part(utf16le), Source::utf16le,
                                   {Charset::utf16le, Charset::gbk, Charset::utf16le,
                                    Charset::gb18030, utf16le_character, gbk_room_for_utf16le});
    if (utf16le.size() % 2 != 0) {
        converted.text += '?';
        converted.whole = false;
    }
    return converted;
}

std::string utf8_to_gb18030(std::string_view utf8) {
    return convert(utf8, Source::utf8,
                   {Charset::utf8, Charset::gbk, Charset::utf8, Charset::gb18030, utf8_character})
        .text;
}

std::string gb18030_to_utf16le(std::string_view gb18030) {
    // Code page 936's one byte of its own, the euro sign, which GB18030 keeps elsewhere.
    return convert(gb18030, Source::gbk,
                   {Charset::gb18030, Charset::utf16le, Charset::gbk, Charset::utf16le,
                    gb18030_character})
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
    CharsetConversion conversion(Charset::gbk, Charset::utf16le);
    if (!conversion.opened()) {
        return false;
    }
    // Converted part by part into a buffer that is thrown away: the text may be hundreds of
    // megabytes. A byte gives at most two of UTF-16.
    std::string out(kPart * 2, '\0');
    std::size_t read = 0;
    bool whole = true;
    while (read < gb18030.size() && whole) {
        const std::string_view part = gb18030.substr(read, kPart);
        const ConversionStep step = conversion.convert(part, out);
        const bool last_part = read + part.size() == gb18030.size();
        read += step.read;
        // A character cut at the end of a part goes with the next one; anything else refused is
        // a sequence that GBK does not have.
        whole = step.stop == ConversionStep::Stop::done ||
                (step.stop == ConversionStep::Stop::cut_off && !last_part);
    }
    return whole;
}

}  // namespace picmove::base
