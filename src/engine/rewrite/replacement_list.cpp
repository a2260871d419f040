/*
 * Keeps each replacement as a small record and turns it back into views on demand. records_ and
 * kinds_ grow together and share the index k, which follows the order of recording.
 */
#include "engine/rewrite/replacement_list.h"

namespace picmove::engine {

void ReplacementList::add(std::string_view pattern, std::string_view replacement, AddressEnd end) {
    // The size is read before the pattern is appended below, so it is the index the pattern will
    // get.
    records_.push_back({kept_patterns_.size(), replacements_.add(replacement),
                        static_cast<std::uint32_t>(pattern.size())});
    kinds_.push_back({end, true});
    kept_patterns_.emplace_back(pattern);
}

void ReplacementList::add_in_text(std::size_t at, std::size_t size, std::string_view replacement,
                                  AddressEnd end) {
    records_.push_back({at, replacements_.add(replacement), static_cast<std::uint32_t>(size)});
    kinds_.push_back({end, false});
}

AddressReplacement ReplacementList::at(std::size_t k, std::string_view text) const {
    const Record& record = records_[k];
    // A pattern by place is right only in the very text its position was taken from.
    const std::string_view pattern = kinds_[k].kept
                                         ? std::string_view(kept_patterns_[record.pattern_at])
                                         : text.substr(record.pattern_at, record.pattern_size);
    return {pattern, replacement(k), kinds_[k].end};
}

}  // namespace picmove::engine
