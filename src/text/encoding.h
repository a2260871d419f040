#pragma once

// Conversions between GBK (code page 936), UTF-8 and UTF-16LE. A character that the target cannot
// hold, or a byte sequence that is not valid in the source, becomes "?".

#include <string>
#include <string_view>

namespace picmove::text {

std::string gbk_to_utf8(std::string_view gbk);
std::string utf8_to_gbk(std::string_view utf8);
// Input without byte-order mark; an odd last byte is dropped.
std::string utf16le_to_gbk(std::string_view utf16le);
std::string gbk_to_utf16le(std::string_view gbk);
std::string utf8_to_utf16le(std::string_view utf8);
std::string utf16le_to_utf8(std::string_view utf16le);

// Whether every byte belongs to a well-formed UTF-8 sequence; pure ASCII is.
bool is_utf8(std::string_view text);

}  // namespace picmove::text
