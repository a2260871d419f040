#pragma once

// Cutting GBK text into pieces. All searches are those of gbk_search.h.

#include <string>
#include <string_view>
#include <vector>

namespace picmove::base {

// Pieces between separators, in order. Empty pieces between adjacent separators stay; the piece
// after the last separator is kept only when it is not empty; the empty text gives no piece.
std::vector<std::string> split(std::string_view text, std::string_view separator);

// Leading and trailing ASCII spaces and full-width spaces (A1 A1) removed.
std::string trim_spaces(std::string_view text);

// The text between the first left marker and the first right marker after it; empty when either
// is missing. An empty right marker runs to the end.
std::string text_between(std::string_view text, std::string_view left, std::string_view right);

// The text after the last occurrence of separator; empty when there is none.
std::string text_after_last(std::string_view text, std::string_view separator);

// Every trimmed, non-empty text between a left marker and the next right marker, scanning on
// after each right marker.
std::vector<std::string> all_texts_between(std::string_view text, std::string_view left,
                                           std::string_view right);

}  // namespace picmove::base
