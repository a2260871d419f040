#pragma once

// Which of many keys a text starts with. Finding the addresses a run rewrites and the cells the
// 5.36 passes decode asks this at every position of a long text, so it must not try the keys one
// by one.

#include <cstddef>
#include <string_view>
#include <vector>

namespace picmove::base {

// The keys are kept sorted, so the last key not after the text is found by one binary search;
// every key the text starts with is a prefix of that one, and each key knows the longest key
// before it that is its prefix, so a walk down that chain finds them all. The keys' bytes must
// outlive the index.
class PrefixIndex {
  public:
    explicit PrefixIndex(std::vector<std::string_view> keys);

    std::size_t size() const { return keys_.size(); }
    std::string_view key(int k) const { return keys_[static_cast<std::size_t>(k)]; }

    // Calls found(key number) for the keys text starts with, longest first, and stops at the
    // first that gives true; says whether one did. A key given twice is found twice.
    template <typename Found>
    bool any_prefix(std::string_view text, Found&& found) const {
        std::size_t common = 0;
        for (int k = nearest(text, common); k >= 0; k = prefix_of_[static_cast<std::size_t>(k)]) {
            if (keys_[static_cast<std::size_t>(k)].size() <= common && found(k)) {
                return true;
            }
        }
        return false;
    }

  private:
    // The last key not after text, or -1, and how many bytes the two share.
    int nearest(std::string_view text, std::size_t& common) const;

    std::vector<std::string_view> keys_;
    std::vector<int> sorted_;
    std::vector<int> prefix_of_;
};

}  // namespace picmove::base
