#pragma once

// Which of many long keys stand somewhere inside a text, in one pass over the text. The 5.36
// passes use it to tell whether a cell text also stands outside the cells decoded for it.

#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace picmove::package {

// Keys of at least head_length bytes are grouped by a hash of their first head_length bytes, and
// inside a group sorted, so that the keys standing at one position are found by one binary search
// and a walk down the chain of keys that are prefixes of each other. The keys' bytes must outlive
// the index.
class KeyIndex {
  public:
    KeyIndex(std::vector<std::string_view> keys, std::size_t head_length);

    // True as soon as some key standing in text makes counts(key number) true.
    bool any(std::string_view text, const std::function<bool(int)>& counts) const;

  private:
    static constexpr std::uint64_t kBase = 1099511628211ULL;
    // Most positions hold no key; a bit per hash bucket rules them out before the map is asked.
    static constexpr unsigned kFilterBits = 22;
    static std::size_t filter_bit(std::uint64_t h) { return h >> (64 - kFilterBits); }

    std::uint64_t hash(std::string_view text) const;
    bool any_at(const std::vector<int>& group, std::string_view rest,
                const std::function<bool(int)>& counts) const;

    std::size_t head_length_;
    std::vector<std::string_view> keys_;
    std::vector<int> prefix_key_;
    std::unordered_map<std::uint64_t, std::vector<int>> groups_;
    std::uint64_t power_ = 1;
    std::vector<std::uint64_t> seen_ = std::vector<std::uint64_t>((1u << kFilterBits) / 64);
};

}  // namespace picmove::package
