#pragma once

// Conversions between GBK (code page 936), UTF-8 and UTF-16LE. A character that the target cannot
// hold, or a byte sequence that is not valid in the source, becomes "?".
//
// GBK texts may hold characters of GB18030, GBK's superset, that code page 936 lacks: in two
// bytes (ǹ, A8 BF) or in four (lead byte, digit, lead byte, digit). The package text holds so the
// characters of a UTF-16 package or of a 5.36 cell that GBK lacks. The conversions from GBK read
// them; every sequence of code page 936 means what it says there. The conversions to GBK still put
// "?" for a character GBK lacks: they are for texts that must be GBK.

#include <memory>
#include <string>
#include <string_view>

namespace picmove::base {

class Conversions;

std::string gbk_to_utf8(std::string_view gbk);

// gbk_to_utf8 for many texts in turn, each appended to an output: the conversion is opened once
// for all of them, and a text of ASCII alone, as nearly every row of a listing is, is copied as it
// is.
class GbkToUtf8 {
  public:
    GbkToUtf8();
    ~GbkToUtf8();
    GbkToUtf8(const GbkToUtf8&) = delete;
    GbkToUtf8& operator=(const GbkToUtf8&) = delete;

    void append(std::string_view gbk, std::string& out);

  private:
    std::unique_ptr<Conversions> conversions_;  // opened at the first text that is not ASCII
};
std::string utf8_to_gbk(std::string_view utf8);
// Input without byte-order mark; an odd last byte is dropped.
std::string utf16le_to_gbk(std::string_view utf16le);
std::string gbk_to_utf16le(std::string_view gbk);
std::string utf8_to_utf16le(std::string_view utf8);
std::string utf16le_to_utf8(std::string_view utf16le);

struct Conversion {
    std::string text;
    bool whole = true;  // false when some input became "?"
};
// Input without byte-order mark. Every character converts, as code page 936 has it or else as
// GB18030 does; what does not make a character (an odd last byte, half a surrogate pair) becomes
// "?", and the conversion is not whole.
Conversion utf16le_to_gb18030(std::string_view utf16le);

// UTF-8 into the package text's form, as utf16le_to_gb18030 makes it; a byte that makes no
// UTF-8 character becomes "?".
std::string utf8_to_gb18030(std::string_view utf8);

// GB18030 (as utf16le_to_gb18030 gives it, or GBK) to UTF-16LE: every character, the euro sign
// of code page 936's byte 80 included.
std::string gb18030_to_utf16le(std::string_view gb18030);

// Whether every byte sequence of the text is one that code page 936 has: the Assistant then reads
// the text as it is.
bool holds_only_gbk(std::string_view gb18030);

// Whether the text holds a four-byte character of GB18030 (a lead byte and a digit, twice), that
// is one that GBK lacks and that only a UTF-16 package can have brought in. A scan of the bytes,
// far cheaper than holds_only_gbk.
bool has_four_byte_characters(std::string_view gb18030);

// Whether every byte belongs to a well-formed UTF-8 sequence; pure ASCII is.
bool is_utf8(std::string_view text);

}  // namespace picmove::base
