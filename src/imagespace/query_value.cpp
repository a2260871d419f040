#include "imagespace/query_value.h"

namespace picmove::imagespace {
namespace {

bool passes_unchanged(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':
        case '!':
        case '*':
        case '\'':
        case '(':
        case ')':
        case ',':
        case ':':
        case '@':
        case '/':
        case '$':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string query_value(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    for (const char byte : value) {
        const auto c = static_cast<unsigned char>(byte);
        if (passes_unchanged(c)) {
            encoded += byte;
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        }
    }
    return encoded;
}

}  // namespace picmove::imagespace
