#pragma once

// Base64 with the standard alphabet and "=" padding, no line breaks, as the Assistant writes it.

#include <string>
#include <string_view>

namespace picmove::base {

std::string base64_encode(std::string_view bytes);

// Decodes whole groups of four characters. "=" and characters outside the alphabet count as 0,
// and bytes of value 0 are left out of the result: the Assistant's cells never hold them.
std::string base64_decode(std::string_view text);

// A positive multiple of 4 in length, only alphabet characters, "=" only as the last one or two.
bool is_well_formed_base64(std::string_view text);

}  // namespace picmove::base
