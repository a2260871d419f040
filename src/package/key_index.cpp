#include "package/key_index.h"

#include <algorithm>

namespace picmove::package {

KeyIndex::KeyIndex(std::vector<std::string_view> keys, std::size_t head_length)
    : head_length_(head_length), keys_(std::move(keys)), prefix_key_(keys_.size(), -1) {
    for (std::size_t i = 1; i < head_length_; ++i) {
        power_ *= kBase;
    }
    for (std::size_t k = 0; k < keys_.size(); ++k) {
        const std::uint64_t h = hash(keys_[k]);
        groups_[h].push_back(static_cast<int>(k));
        seen_[filter_bit(h) / 64] |= std::uint64_t{1} << (filter_bit(h) % 64);
    }
    for (auto& [hash_value, group] : groups_) {
        std::sort(group.begin(), group.end(), [this](int a, int b) { return keys_[a] < keys_[b]; });
        std::vector<int> chain;
        for (const int k : group) {
            while (!chain.empty() && !keys_[k].starts_with(keys_[chain.back()])) {
                chain.pop_back();
            }
            prefix_key_[k] = chain.empty() ? -1 : chain.back();
            chain.push_back(k);
        }
    }
}

bool KeyIndex::any(std::string_view text, const std::function<bool(int)>& counts) const {
    if (text.size() < head_length_ || groups_.empty()) {
        return false;
    }
    std::uint64_t h = hash(text);
    for (std::size_t at = 0;; ++at) {
        const bool maybe = (seen_[filter_bit(h) / 64] >> (filter_bit(h) % 64)) & 1;
        if (const auto group = maybe ? groups_.find(h) : groups_.end(); group != groups_.end()) {
            if (any_at(group->second, text.substr(at), counts)) {
                return true;
            }
        }
        if (at + head_length_ >= text.size()) {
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

bool KeyIndex::any_at(const std::vector<int>& group, std::string_view rest,
                      const std::function<bool(int)>& counts) const {
    const auto after = std::upper_bound(group.begin(), group.end(), rest,
                                        [this](std::string_view r, int k) { return r < keys_[k]; });
    if (after == group.begin()) {
        return false;
    }
    int k = *(after - 1);
    const std::string_view nearest = keys_[k];
    const std::size_t common =
        std::mismatch(nearest.begin(), nearest.end(), rest.begin(), rest.end()).first -
        nearest.begin();
    for (; k >= 0; k = prefix_key_[k]) {
        if (keys_[k].size() <= common && counts(k)) {
            return true;
        }
    }
    return false;
}

}  // namespace picmove::package
