/*
 * Escapes a value in one pass, byte by byte, so a multi-byte character is escaped one byte at a
 * time.
 */
#include "base/text/percent_encoding.h"

namespace picmove::base {

std::string percent_encoded(std::string_view value, std::string_view also_unchanged) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kUnreserved = "-._~";
    std::string encoded;
    encoded.reserve(value.size());
    for (const char byte : value) {
        // Unsigned, so that the shift below gives an index from 0 to 15: 0xE4 becomes "%E4", where
        // a signed char could index before the table.
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            kUnreserved.find(byte) != std::string_view::npos ||
            also_unchanged.find(byte) != std::string_view::npos) {
            encoded += byte;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

}  // namespace picmove::base
