/*
 * Converts text on Windows one character at a time by way of its code point: decode reads the next
 * character of the source, encode gives its bytes in the target, and convert counts it as read
 * only once its bytes are written or it is dropped. A stop therefore leaves both counts at the end
 * of a whole character. GBK and GB18030 share one table of code page 936, asked of Windows on
 * first use; GB18030 adds the tables of gb18030_tables.h. The UTF encodings need arithmetic alone.
 */
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "base/text/charset_conversion.h"
#include "base/text/gb18030_tables.h"

namespace picmove::base {
namespace {

using Stop = ConversionStep::Stop;

// The conversions give the bytes that glibc's iconv gives on Linux. Its CP936 is code page 936
// without the private-use characters that Windows maps the user-defined areas and a few other
// codes to; its GB18030 (the 2005 edition) is code page 936 with the two-byte codes below, which
// Windows holds as private-use characters, and four-byte codes for everything else. Windows' own
// GB18030, code page 54936, is not used: Wine has none, and Windows 11 moved some characters to
// the 2022 edition's codes, so that a package would differ between machines.

bool is_private_use(char32_t code_point) {
    // Covers the private-use area below 0x10000 only, the one that a 16-bit table entry can hold.
    return code_point >= 0xE000 && code_point <= 0xF8FF;
}

bool is_surrogate(char32_t code_point) {
    return code_point >= 0xD800 && code_point <= 0xDFFF;
}

// Code page 936 as the system has it, read into tables the first time it is needed: the code point
// of each two-byte code, and the code of each character it holds both ways (no best fit).
class CodePage936 {
  public:
    static constexpr unsigned char kFirstTrail = 0x40;
    static constexpr std::size_t kTrails = 0xFF - kFirstTrail;
    static constexpr std::uint16_t kEuroByte = 0x80;  // code page 936's one byte of its own

    // Fills both directions by asking Windows about one code or character at a time. Entries that
    // Windows has no answer for keep the 0 they start with, which the lookups give back as "none".
    CodePage936() {
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = kFirstTrail; trail <= 0xFE; ++trail) {
                const char bytes[] = {static_cast<char>(lead), static_cast<char>(trail)};
                wchar_t wide = 0;
                // MB_ERR_INVALID_CHARS makes an unassigned code fail; without it, a substitute
                // character could be stored as if the code had one.
                if (::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes, 2, &wide, 1) == 1) {
                    code_points_[(lead - 0x81) * kTrails + (trail - kFirstTrail)] = wide;
                }
            }
        }
        for (char32_t code_point = 0x80; code_point <= 0xFFFF; ++code_point) {
            // Half of a surrogate pair is no character by itself.
            if (is_surrogate(code_point)) {
                continue;
            }
            const auto wide = static_cast<wchar_t>(code_point);
            char bytes[2];
            BOOL best_fit = FALSE;
            const int length = ::WideCharToMultiByte(936, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, 2,
                                                     nullptr, &best_fit);
            // Windows sets best_fit when it had to put its default character in place of this one.
            // Without this test, that default's code would be stored for every character the code
            // page lacks.
            if (best_fit || length < 1) {
                continue;
            }
            // A two-byte code is kept with its lead byte high: D6 D0 becomes 0xD6D0. A one-byte
            // code stays below 0x100, which is how the encoders tell the two apart.
            codes_[code_point] =
                static_cast<std::uint16_t>(length == 1 ? static_cast<unsigned char>(bytes[0])
                                                       : static_cast<unsigned char>(bytes[0]) << 8 |
                                                             static_cast<unsigned char>(bytes[1]));
        }
    }

    // The character of a two-byte code; 0 for none.
    char32_t code_point(unsigned char lead, unsigned char trail) const {
        // Keeps the index inside the lead's row of 191 entries. The lead is not checked here: it
        // must be 0x81 to 0xFE, and both decoders rule out other values before they call.
        if (trail < kFirstTrail || trail == 0xFF) {
            return 0;
        }
        return code_points_[(lead - 0x81) * kTrails + (trail - kFirstTrail)];
    }
    // The code of a character, two bytes or the euro byte; 0 for none.
    std::uint16_t code(char32_t code_point) const {
        // Characters from 0x10000 up lie outside the table and have no code in this code page.
        return code_point < codes_.size() ? codes_[code_point] : 0;
    }

  private:
    std::array<char16_t, 126 * kTrails> code_points_{};
    std::array<std::uint16_t, 0x10000> codes_{};
};

// The table is built on the first call and shared from then on. C++ makes that first call safe to
// race between threads. At about 175 KB, the table belongs in static storage rather than on a
// stack.
const CodePage936& code_page_936() {
    static const CodePage936 table;
    return table;
}

// One character at the start of the input.
struct Decoded {
    // The other two fields count only when stop is done.
    Stop stop = Stop::done;  // done, refused or cut_off
    std::size_t length = 0;
    char32_t code_point = 0;
};

Decoded refused() {
    return {Stop::refused};
}

Decoded cut_off() {
    return {Stop::cut_off};
}

const Gb18030TwoByte* gb18030_two_byte(std::uint16_t code) {
    // The binary search needs kGb18030TwoByte sorted by ascending code; an entry out of order
    // could be missed without any error.
    const auto* found = std::lower_bound(
        std::begin(kGb18030TwoByte), std::end(kGb18030TwoByte), code,
        [](const Gb18030TwoByte& entry, std::uint16_t value) { return entry.code < value; });
    return found != std::end(kGb18030TwoByte) && found->code == code ? found : nullptr;
}

Decoded gbk_character(std::string_view in) {
    const auto lead = static_cast<unsigned char>(in[0]);
    if (lead < 0x80) {
        return {Stop::done, 1, lead};
    }
    const CodePage936& table = code_page_936();
    // The euro byte is answered here because the table of code points holds two-byte codes only.
    if (lead == CodePage936::kEuroByte) {
        return {Stop::done, 1, 0x20AC};
    }
    if (lead == 0xFF) {
        return refused();
    }
    if (in.size() < 2) {
        return cut_off();
    }
    const char32_t code_point = table.code_point(lead, static_cast<unsigned char>(in[1]));
    // Private-use characters are refused on reading as gbk_bytes refuses them on writing, so GBK
    // behaves the same in both directions.
    if (code_point == 0 || is_private_use(code_point)) {
        return refused();
    }
    return {Stop::done, 2, code_point};
}

// The caller has already found the first byte in 0x81 to 0xFE and the second in 0x30 to 0x39, so
// only the last two are checked.
Decoded gb18030_four_bytes(std::string_view in) {
    if (in.size() < 4) {
        return cut_off();
    }
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(in[at]); };
    if (byte(2) < 0x81 || byte(2) > 0xFE || byte(3) < 0x30 || byte(3) > 0x39) {
        return refused();
    }
    // Numbers the four-byte codes in order, the bytes counting as digits of base 126, 10, 126 and
    // 10. For 84 31 A4 37: (3 * 10 + 1) * 1260 + 35 * 10 + 7 = 39417.
    const std::uint32_t index = ((std::uint32_t{byte(0)} - 0x81) * 10 + (byte(1) - 0x30)) * 1260 +
                                (byte(2) - 0x81) * 10 + (byte(3) - 0x30);
    if (index >= kGb18030PlanesStart) {
        const char32_t code_point = 0x10000 + (index - kGb18030PlanesStart);
        // The index can go up to 1587599, so the end of Unicode has to be checked.
        return code_point <= 0x10FFFF ? Decoded{Stop::done, 4, code_point} : refused();
    }
    // Below the planes, code points follow the index only within a run, so the distance from the
    // run's start is carried over. An index in no run has no character.
    for (const Gb18030FourByteRun& run : kGb18030FourByte) {
        if (index >= run.first_index && index - run.first_index < run.length) {
            return {Stop::done, 4, run.first_code_point + (index - run.first_index)};
        }
    }
    return refused();
}

Decoded gb18030_character(std::string_view in) {
    const auto lead = static_cast<unsigned char>(in[0]);
    if (lead < 0x80) {
        return {Stop::done, 1, lead};
    }
    if (lead == 0x80 || lead == 0xFF) {
        return refused();
    }
    if (in.size() < 2) {
        return cut_off();
    }
    const auto trail = static_cast<unsigned char>(in[1]);
    // A digit as second byte marks a four-byte code; two-byte codes have trails from 0x40 up, so
    // the two kinds cannot be confused.
    if (trail >= 0x30 && trail <= 0x39) {
        return gb18030_four_bytes(in);
    }
    // GB18030's own table goes before code page 936, which holds private-use characters at these
    // codes.
    if (const Gb18030TwoByte* own =
            gb18030_two_byte(static_cast<std::uint16_t>(lead << 8 | trail))) {
        return {Stop::done, 2, own->code_point};
    }
    // Unlike in GBK, a private-use character is accepted here, and gb18030_bytes can write it
    // back.
    const char32_t code_point = code_page_936().code_point(lead, trail);
    return code_point != 0 ? Decoded{Stop::done, 2, code_point} : refused();
}

Decoded utf8_character(std::string_view in) {
    const auto lead = static_cast<unsigned char>(in[0]);
    if (lead < 0x80) {
        return {Stop::done, 1, lead};
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t least = 0;  // below it the sequence is too long for its character
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07u;
        least = 0x10000;
    } else {
        return refused();
    }
    for (std::size_t at = 1; at < length; ++at) {
        // A wrong byte is met before the end of the input is, so E4 41 is refused while E4 B8
        // alone is cut off.
        if (at == in.size()) {
            return cut_off();
        }
        const auto next = static_cast<unsigned char>(in[at]);
        if ((next & 0xC0) != 0x80) {
            return refused();
        }
        // Each following byte adds six bits: E4 B8 AD gives 4, then 0x138, then 0x4E2D.
        code_point = code_point << 6 | (next & 0x3Fu);
    }
    // The lead alone does not rule these out: E0 80 80 is too long for its value, ED A0 80 is a
    // surrogate and F4 90 80 80 is beyond Unicode.
    if (code_point < least || code_point > 0x10FFFF || is_surrogate(code_point)) {
        return refused();
    }
    return {Stop::done, length, code_point};
}

Decoded utf16le_character(std::string_view in) {
    if (in.size() < 2) {
        return cut_off();
    }
    const auto unit = [&](std::size_t at) {
        return static_cast<char32_t>(static_cast<unsigned char>(in[at]) |
                                     static_cast<unsigned char>(in[at + 1]) << 8);
    };
    const char32_t first = unit(0);
    if (!is_surrogate(first)) {
        return {Stop::done, 2, first};
    }
    // A low surrogate cannot come first.
    if (first >= 0xDC00) {
        return refused();
    }
    if (in.size() < 4) {
        return cut_off();
    }
    const char32_t second = unit(2);
    if (second < 0xDC00 || second > 0xDFFF) {
        return refused();
    }
    // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return {Stop::done, 4, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00)};
}

Decoded decode(Charset from, std::string_view in) {
    switch (from) {
        case Charset::gbk:
            return gbk_character(in);
        case Charset::gb18030:
            return gb18030_character(in);
        case Charset::utf8:
            return utf8_character(in);
        case Charset::utf16le:
            return utf16le_character(in);
    }
    return refused();
}

// A character's bytes in an encoding: up to four.
struct Encoded {
    std::array<char, 4> bytes{};
    std::size_t length = 0;  // 0: the encoding has no place for the character, unless dropped
    bool dropped = false;

    // There is no bounds check: a character may add at most four bytes.
    void add(char32_t byte) { bytes[length++] = static_cast<char>(byte); }
};

Encoded two_bytes(std::uint16_t code) {
    Encoded encoded;
    encoded.add(code >> 8);
    encoded.add(code & 0xFFu);
    return encoded;
}

Encoded gbk_bytes(char32_t code_point) {
    Encoded encoded;
    if (code_point < 0x80) {
        encoded.add(code_point);
        return encoded;
    }
    if (is_private_use(code_point)) {
        return encoded;
    }
    // glibc drops the tags of Unicode's language tagging (as in the flag emoji of a region) from
    // GBK text rather than refuse them.
    if (code_point >= 0xE0000 && code_point <= 0xE007F) {
        encoded.dropped = true;
        return encoded;
    }
    const std::uint16_t code = code_page_936().code(code_point);
    // The euro's code is a single byte; through two_bytes it would get a zero byte in front.
    if (code == CodePage936::kEuroByte) {
        encoded.add(code);
    } else if (code != 0) {
        encoded = two_bytes(code);
    }
    return encoded;
}

// The reverse of the index calculation in the decoder: 39417 gives 3, 1, 35 and 7, and so 84 31 A4
// 37 again.
Encoded gb18030_four_bytes(std::uint32_t index) {
    Encoded encoded;
    encoded.add(0x81 + index / 12600);
    encoded.add(0x30 + index / 1260 % 10);
    encoded.add(0x81 + index / 10 % 126);
    encoded.add(0x30 + index % 10);
    return encoded;
}

Encoded gb18030_bytes(char32_t code_point) {
    if (code_point < 0x80) {
        Encoded encoded;
        encoded.add(code_point);
        return encoded;
    }
    // Searched from end to end because the table is ordered by code, not by code point.
    for (const Gb18030TwoByte& own : kGb18030TwoByte) {
        if (own.code_point == code_point) {
            return two_bytes(own.code);
        }
    }
    const std::uint16_t code = code_page_936().code(code_point);
    // Two kinds of code are passed over: the one-byte euro, since gb18030_character refuses byte
    // 80, and codes that GB18030 gives to another character, which would read back as that one.
    if (code > 0xFF && gb18030_two_byte(code) == nullptr) {
        return two_bytes(code);
    }
    if (code_point >= 0x10000) {
        return gb18030_four_bytes(kGb18030PlanesStart + (code_point - 0x10000));
    }
    for (const Gb18030FourByteRun& run : kGb18030FourByte) {
        if (code_point >= run.first_code_point && code_point - run.first_code_point < run.length) {
            return gb18030_four_bytes(run.first_index + (code_point - run.first_code_point));
        }
    }
    // A length of 0 makes convert stop with refused.
    return {};
}

Encoded utf8_bytes(char32_t code_point) {
    Encoded encoded;
    if (code_point < 0x80) {
        encoded.add(code_point);
    } else if (code_point < 0x800) {
        encoded.add(0xC0 | code_point >> 6);
        encoded.add(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        encoded.add(0xE0 | code_point >> 12);
        encoded.add(0x80 | (code_point >> 6 & 0x3F));
        encoded.add(0x80 | (code_point & 0x3F));
    } else {
        encoded.add(0xF0 | code_point >> 18);
        encoded.add(0x80 | (code_point >> 12 & 0x3F));
        encoded.add(0x80 | (code_point >> 6 & 0x3F));
        encoded.add(0x80 | (code_point & 0x3F));
    }
    return encoded;
}

Encoded utf16le_bytes(char32_t code_point) {
    Encoded encoded;
    const auto unit = [&](char32_t value) {
        encoded.add(value & 0xFF);
        encoded.add(value >> 8);
    };
    if (code_point < 0x10000) {
        unit(code_point);
    } else {
        // The first unit takes the upper ten bits of the offset from 0x10000, the second the lower
        // ten: 0x1F600 becomes D83D DE00.
        unit(0xD800 + ((code_point - 0x10000) >> 10));
        unit(0xDC00 + ((code_point - 0x10000) & 0x3FF));
    }
    return encoded;
}

Encoded encode(Charset to, char32_t code_point) {
    switch (to) {
        case Charset::gbk:
            return gbk_bytes(code_point);
        case Charset::gb18030:
            return gb18030_bytes(code_point);
        case Charset::utf8:
            return utf8_bytes(code_point);
        case Charset::utf16le:
            return utf16le_bytes(code_point);
    }
    return {};
}

}  // namespace

// Every conversion is there: the tables are the program's own but for code page 936's.
CharsetConversion::CharsetConversion(Charset from, Charset to) : from_(from), to_(to) {}

CharsetConversion::~CharsetConversion() = default;

bool CharsetConversion::opened() const {
    return true;
}

ConversionStep CharsetConversion::convert(std::string_view in, std::span<char> out) {
    ConversionStep step;
    // The decoders read the first byte unasked, so they must not be given empty input; this
    // condition sees to that.
    while (step.read < in.size()) {
        const Decoded character = decode(from_, in.substr(step.read));
        if (character.stop != Stop::done) {
            step.stop = character.stop;
            return step;
        }
        const Encoded encoded = encode(to_, character.code_point);
        // Tested before the length, since a dropped character has length 0 too and would otherwise
        // be refused. It counts as read but writes nothing.
        if (encoded.dropped) {
            step.read += character.length;
            continue;
        }
        if (encoded.length == 0) {
            step.stop = Stop::refused;
            return step;
        }
        // The subtraction cannot wrap, because written stays within the output's size. The
        // character is not yet counted as read, so a call with more room can begin with it.
        if (out.size() - step.written < encoded.length) {
            step.stop = Stop::output_full;
            return step;
        }
        std::copy_n(encoded.bytes.begin(), encoded.length, out.begin() + step.written);
        step.written += encoded.length;
        step.read += character.length;
    }
    return step;
}

// Nothing is kept between characters.
void CharsetConversion::reset() {}

}  // namespace picmove::base
