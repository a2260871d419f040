/*
 * Sorts keys once, links each to the longest other key that begins it, and then finds a text's
 * place among them by binary search. Any key that begins the text is the found key or lies on its
 * chain of links. The keys are views, so their bytes must outlive the index.
 */
#include "base/text/prefix_index.h"

#include <algorithm>
#include <numeric>

namespace picmove::base {

PrefixIndex::PrefixIndex(std::vector<std::string_view> keys)
    : keys_(std::move(keys)), sorted_(keys_.size()), prefix_of_(keys_.size(), -1) {
    std::iota(sorted_.begin(), sorted_.end(), 0);
    std::sort(sorted_.begin(), sorted_.end(), [this](int a, int b) {
        const auto key_a = keys_[static_cast<std::size_t>(a)];
        const auto key_b = keys_[static_cast<std::size_t>(b)];
        return key_a != key_b ? key_a < key_b : a < b;
    });
    std::vector<int> chain;
    for (const int k : sorted_) {
        const std::string_view key = keys_[static_cast<std::size_t>(k)];
        // The chain holds keys that each begin the next. After "a" and "ab", the key "b" pops both
        // and gets -1; of equal keys, the later links to the earlier.
        while (!chain.empty() && !key.starts_with(keys_[static_cast<std::size_t>(chain.back())])) {
            chain.pop_back();
        }
        prefix_of_[static_cast<std::size_t>(k)] = chain.empty() ? -1 : chain.back();
        chain.push_back(k);
    }
}

int PrefixIndex::nearest(std::string_view text, std::size_t& common) const {
    // Every key between two bounds shares with the text what both bounds share with it, so a
    // comparison starts there instead of at the first byte again: addresses share long hosts.
    std::size_t low = 0;
    std::size_t high = sorted_.size();
    std::size_t low_common = 0;
    std::size_t high_common = 0;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const std::string_view candidate = keys_[static_cast<std::size_t>(sorted_[middle])];
        std::size_t k = std::min(low_common, high_common);
        while (k < candidate.size() && k < text.size() && candidate[k] == text[k]) {
            ++k;
        }
        // Bytes compare unsigned, as string_view's order in the sort does; a key equal to the text
        // or beginning it counts as not after it.
        const bool not_after =
            k == candidate.size() || (k < text.size() && static_cast<unsigned char>(candidate[k]) <
                                                             static_cast<unsigned char>(text[k]));
        if (not_after) {
            low = middle + 1;
            low_common = k;
        } else {
            high = middle;
            high_common = k;
        }
    }
    // The key before low was the last to set low_common, so the two belong together; with no such
    // key, common is 0.
    common = low_common;
    return low == 0 ? -1 : sorted_[low - 1];
}

}  // namespace picmove::base
