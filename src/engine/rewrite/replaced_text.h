#pragma once

// The text as the replacements so far have made it, while a run's rewrites go in one pass: the
// original text and the places of it that have been replaced. Positions are those of the original
// text. A replacement begins only where its pattern stands in the original text, so the places are
// the starts the scan found, and a replaced one is marked by its number among them: no block of
// memory for each of a big run's million replacements.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rewrite/index_set.h"
#include "engine/rewrite/replacement_list.h"

namespace picmove::engine {

class ReplacedText {
  public:
    // starts: where patterns stand in the original, in position order. The original and the
    // replacements outlive this.
    ReplacedText(std::string_view original, const ReplacementList& replacements,
                 std::vector<std::size_t> starts);

    std::size_t start(std::size_t place) const { return starts_[place]; }

    // Whether no replacement has touched [begin, end).
    bool untouched(std::size_t begin, std::size_t end) const;

    // Whether the byte at the untouched position at starts a character of the text as it was
    // before replacement `before` (a replacement looks at the text it started with throughout).
    bool starts_character(std::size_t at, int before) const;

    // Whether an address that ends at the untouched position at stands whole in the text as it
    // was before replacement `before`.
    bool ends_address(std::size_t at, int before, AddressEnd end) const;

    // The pattern of the replacement that stands at starts[place] is replaced by it.
    void replace(std::size_t place, int replacement);

    // Up to count bytes of the current text that come right before the untouched position at.
    std::string bytes_before(std::size_t at, std::size_t count) const;

    // Up to count bytes of the current text from the untouched position at on.
    std::string bytes_from(std::size_t at, std::size_t count) const;

    bool changed() const { return replaced_.next(0) != npos; }
    std::string text() const;

  private:
    static constexpr std::size_t npos = IndexSet::npos;

    // The first place that starts at or after the position.
    std::size_t first_place_from(std::size_t at) const;
    // The replaced place that starts at the position, or npos.
    std::size_t replaced_at(std::size_t at) const;
    std::size_t end_of(std::size_t place) const;
    int replacement_at(std::size_t place) const { return replaced_by_[place]; }
    std::string_view written_at(std::size_t place) const;

    std::string_view original_;
    const ReplacementList& replacements_;
    std::vector<std::size_t> starts_;
    std::vector<int> replaced_by_;  // by place; -1 while it is not replaced
    IndexSet replaced_;
};

}  // namespace picmove::engine
