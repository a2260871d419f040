#pragma once

// Which of many long keys stand somewhere inside a text, in one pass over the text. The 5.36
// passes use it to tell whether a cell text also stands outside the cells decoded for it.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/text/prefix_index.h"

namespace picmove::package {

// Keys of at least head_length bytes. A rolling hash of head_length bytes rules out most
// positions of the text before the keys are asked. The keys' bytes must outlive the index.
class KeyIndex {
  public:
    KeyIndex(std::vector<std::string_view> keys, std::size_t head_length);

    // True as soon as some key standing in text makes counts(key number) true.
    bool any(std::string_view text, const std::function<bool(int)>& counts) const;

  private:
    static constexpr std::uint64_t kBase = 1099511628211ULL;

    std::size_t filter_bit(std::uint64_t h) const { return h >> (64 - filter_bits_); }
    std::uint64_t hash(std::string_view text) const;

    std::size_t head_length_;
    // No key starts later than this many bytes before the end of a text.
    std::size_t shortest_;
    base::PrefixIndex keys_;
    std::uint64_t power_ = 1;
    // A bit per hash bucket of the keys' heads: some four thousand buckets a key, so that a
    // position of the text seldom hits one by chance, up to four million.
    unsigned filter_bits_;
    std::vector<std::uint64_t> seen_;
};

}  // namespace picmove::package
