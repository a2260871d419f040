#pragma once

// Searches over GBK text. A double-byte character is one unit: a match never starts on its
// second byte, which matters because "|", "\" and ASCII letters are valid second bytes. A
// four-byte GB18030 character (lead byte, digit, lead byte, digit) is two such units, and no
// match starts inside it either. Positions are 0-based; a failed search gives std::string::npos.

#include <cstddef>
#include <string>
#include <string_view>

namespace picmove::base {

inline bool is_gbk_lead_byte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

// Whether text starts with a GB18030 four-byte character: lead byte, digit, lead byte, digit.
bool starts_four_byte_character(std::string_view text);

// True when pos is the first byte of a character (or the end of the text).
bool is_char_start(std::string_view text, std::size_t pos);

std::size_t find_text(std::string_view text, std::string_view pattern, std::size_t from = 0);

// Like find_text, but ASCII letters compare without letter case; other bytes compare exactly.
std::size_t find_text_folded(std::string_view text, std::string_view pattern, std::size_t from = 0);

bool contains(std::string_view text, std::string_view pattern);

// Every non-overlapping occurrence, left to right, replaced by the replacement.
std::string replace_all(std::string_view text, std::string_view pattern,
                        std::string_view replacement);
std::string replace_all_folded(std::string_view text, std::string_view pattern,
                               std::string_view replacement);

// The ASCII letters of text in lower case; other bytes unchanged.
std::string fold_case(std::string_view text);
bool equals_folded(std::string_view a, std::string_view b);

}  // namespace picmove::base
