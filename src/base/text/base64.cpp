/*
 * Converts bytes to Base64 and back, three bytes to four characters at a time, and checks the form
 * of a text. The decoder and the check share one table, the alphabet turned round at compile time.
 * Decoding reports no error, so a caller that must tell bad input asks is_well_formed_base64
 * first.
 */
#include "base/text/base64.h"

#include <array>

namespace picmove::base {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives each alphabet character its position ("A" 0, "/" 63) and every other byte -1, "="
// included.
constexpr std::array<int, 256> make_values() {
    std::array<int, 256> values{};
    for (auto& v : values) {
        v = -1;
    }
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
    }
    return values;
}

constexpr std::array<int, 256> kValues = make_values();

}  // namespace

std::string base64_encode(std::string_view bytes) {
    std::string out;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        // Missing bytes count as 0 bits: the single byte 0x41 becomes "QQ==".
        const auto b1 = left > 1 ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
        const auto b2 = left > 2 ? static_cast<unsigned char>(bytes[i + 2]) : 0u;
        out += kAlphabet[b0 >> 2];
        out += kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
        out += left > 1 ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
        out += left > 2 ? kAlphabet[b2 & 0x3F] : '=';
    }
    return out;
}

std::string base64_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    // One to three characters after the last whole group are ignored.
    for (std::size_t i = 0; i + 4 <= text.size(); i += 4) {
        unsigned int group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int v = kValues[static_cast<unsigned char>(text[i + k])];
            group = (group << 6) | static_cast<unsigned int>(v < 0 ? 0 : v);
        }
        for (const unsigned int byte : {group >> 16, (group >> 8) & 0xFF, group & 0xFF}) {
            if ((byte & 0xFF) != 0) {
                out += static_cast<char>(byte & 0xFF);
            }
        }
    }
    return out;
}

bool is_well_formed_base64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) {
        return false;
    }
    std::size_t padding = 0;
    // At least 4 characters are there, so looking back is within the text. A third "=" is left to
    // the loop below, which refuses it.
    while (padding < 2 && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (kValues[static_cast<unsigned char>(text[i])] < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace picmove::base
