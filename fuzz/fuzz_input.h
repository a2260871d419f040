#pragma once

// What every fuzz target shares: cutting one input into the texts a parser takes, and stopping
// the run when a property of the parser does not hold, so that libFuzzer keeps the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace picmove::fuzz {

inline std::string_view input_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Exactly count texts, separated in the input by zero bytes; the last takes the rest and missing
// ones are empty. None of the texts cut this way holds a zero byte but the last.
inline std::vector<std::string_view> input_fields(const std::uint8_t* data, std::size_t size,
                                                  std::size_t count) {
    std::string_view rest = input_text(data, size);
    std::vector<std::string_view> fields;
    while (fields.size() + 1 < count) {
        const std::size_t zero = rest.find('\0');
        fields.push_back(rest.substr(0, zero));
        rest = zero == std::string_view::npos ? std::string_view() : rest.substr(zero + 1);
    }
    fields.push_back(rest);
    return fields;
}

inline void require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property does not hold: %s\n", property);
        std::abort();
    }
}

}  // namespace picmove::fuzz
