#pragma once

#include <string>
#include <string_view>

namespace picmove::text {

// The MD5 digest of bytes as 32 lower-case hexadecimal digits.
std::string md5_hex(std::string_view bytes);

}  // namespace picmove::text
