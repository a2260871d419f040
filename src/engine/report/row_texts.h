#pragma once

// The row texts of a run, one after another in one text: a big run has a million of them, and a
// string of its own for each costs half as much again.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace picmove::engine {

class RowTexts {
  public:
    RowTexts() = default;
    // GBK row texts in list order; the memory of each goes as it is packed.
    explicit RowTexts(std::vector<std::string> rows);

    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t row) const;

  private:
    // Not a string: a string that takes an empty one's place keeps its memory.
    std::vector<char> texts_;
    std::vector<std::size_t> ends_;
};

}  // namespace picmove::engine
