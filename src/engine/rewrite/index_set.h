#pragma once

// A set of the numbers below a fixed size that finds the next and the previous member of any
// number in a few steps: a bit for every number, and above those bits a bit for every word of
// them that holds a member, level upon level. The rewrites of a big run mark about a million
// places and ask about their neighbours a few million times; a tree node for each would cost
// more than the places themselves.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace picmove::engine {

class IndexSet {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit IndexSet(std::size_t size);

    void insert(std::size_t number);
    bool contains(std::size_t number) const;
    // The least member not below number, or npos; number is any.
    std::size_t next(std::size_t number) const;
    // The greatest member below number (at most the size), or npos.
    std::size_t previous(std::size_t number) const;

  private:
    std::size_t next_at(std::size_t level, std::size_t number) const;
    std::size_t previous_at(std::size_t level, std::size_t number) const;

    // levels_[0] holds a bit for every number, each level above a bit for every word below it.
    std::vector<std::vector<std::uint64_t>> levels_;
};

}  // namespace picmove::engine
