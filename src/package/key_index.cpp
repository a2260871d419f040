/*
 * Searches a text for many keys at once by sliding a hash over it and asking the prefix index only
 * where a bit table allows. The constructor sets one bit per key head, and the search tests the
 * hash of each window against those bits, so both must hash the same number of bytes.
 */
#include "package/key_index.h"

#include <algorithm>

namespace picmove::package {

namespace {

// Doubles the table from 4096 bits until it has 4096 per key or reaches 2^22: 3 keys need 12288,
// which gives 14 bits.
unsigned filter_bits_for(std::size_t keys) {
    unsigned bits = 12;
    while (bits < 22 && (std::size_t{1} << bits) < keys * 4096) {
        ++bits;
    }
    return bits;
}

// With no keys this stays npos, so every search ends at its length check.
std::size_t shortest_of(const std::vector<std::string_view>& keys, std::size_t head_length) {
    std::size_t shortest = std::string_view::npos;
    for (const std::string_view key : keys) {
        shortest = std::min(shortest, key.size());
    }
    return std::max(shortest, head_length);
}

}  // namespace

KeyIndex::KeyIndex(std::vector<std::string_view> keys, std::size_t head_length)
    : head_length_(head_length),
      shortest_(shortest_of(keys, head_length)),
      keys_(keys),
      filter_bits_(filter_bits_for(keys.size())),
      seen_((std::size_t{1} << filter_bits_) / 64) {
    // Ends as kBase to the power head_length_ - 1, modulo 2^64: the weight of a window's first
    // byte.
    for (std::size_t i = 1; i < head_length_; ++i) {
        power_ *= kBase;
    }
    for (const std::string_view key : keys) {
        const std::size_t bit = filter_bit(hash(key));
        seen_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}

bool KeyIndex::any(std::string_view text, const std::function<bool(int)>& counts) const {
    if (text.size() < shortest_ || keys_.size() == 0) {
        return false;
    }
    std::uint64_t h = hash(text);
    for (std::size_t at = 0;; ++at) {
        const std::size_t bit = filter_bit(h);
        // A set bit may be a chance collision, so the index has to confirm it.
        if (((seen_[bit / 64] >> (bit % 64)) & 1) != 0 &&
            keys_.any_prefix(text.substr(at), counts)) {
            return true;
        }
        // As shortest_ is at least head_length_, passing this check also keeps the byte read below
        // inside the text.
        if (at + shortest_ >= text.size()) {
            return false;
        }
        h = (h - static_cast<unsigned char>(text[at]) * power_) * kBase +
            static_cast<unsigned char>(text[at + head_length_]);
    }
}

std::uint64_t KeyIndex::hash(std::string_view text) const {
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < head_length_; ++i) {
        h = h * kBase + static_cast<unsigned char>(text[i]);
    }
    return h;
}

}  // namespace picmove::package
