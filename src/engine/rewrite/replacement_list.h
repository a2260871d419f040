#pragma once

// The rewrites a run records until they are applied together, packed: a big run records a million
// of them. The pattern of a rewrite is nearly always a text that stands in the package text the
// rewrites go into, as the row's marker and address: it is kept as its place there, and only
// a pattern the text does not hold keeps its bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rewrite/text_blocks.h"
#include "engine/rewrite/whole_address.h"

namespace picmove::engine {

// Views of texts that outlive the applying.
struct AddressReplacement {
    std::string_view pattern;      // GBK; a row text (marker and address) or an address
    std::string_view replacement;  // GBK
    AddressEnd end;                // where an occurrence of the pattern must end
};

class ReplacementList {
  public:
    // Every whole occurrence of pattern becomes replacement.
    void add(std::string_view pattern, std::string_view replacement, AddressEnd end);
    // The same for the pattern that stands at [at, at + size) of the text the list is applied to.
    void add_in_text(std::size_t at, std::size_t size, std::string_view replacement,
                     AddressEnd end);

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    // Replacement k, its pattern a view into text, the text the list is applied to, where it
    // stands there.
    AddressReplacement at(std::size_t k, std::string_view text) const;
    std::size_t pattern_size(std::size_t k) const { return records_[k].pattern_size; }
    std::string_view replacement(std::size_t k) const {
        return replacements_.at(records_[k].replacement);
    }

  private:
    struct Record {
        std::uint64_t pattern_at = 0;  // in the text, or into kept_patterns_
        TextBlocks::Place replacement;
        std::uint32_t pattern_size = 0;
    };
    struct Kind {
        AddressEnd end = AddressEnd::src;
        bool kept = false;  // the pattern is one of kept_patterns_
    };

    std::vector<Record> records_;
    std::vector<Kind> kinds_;
    TextBlocks replacements_;
    std::vector<std::string> kept_patterns_;
};

}  // namespace picmove::engine
