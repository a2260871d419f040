#pragma once

// Digests of bytes as lower-case hexadecimal digits: empty when the system's digest cannot be
// had.

#include <string>
#include <string_view>

namespace picmove::base {

// 32 digits.
std::string md5_hex(std::string_view bytes);
// 64 digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace picmove::base
