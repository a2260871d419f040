#include "engine/rewrite/address_replacements.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "base/text/prefix_index.h"
#include "engine/rewrite/replaced_text.h"
#include "engine/rewrite/whole_address.h"

namespace picmove::engine {
namespace {

// Finds which of many patterns start at a position. Cheap looks rule out most positions before
// the patterns are asked: whether the byte there starts some pattern, and whether the bytes that
// end the shortest pattern's length from there end some pattern's first that many bytes.
// Addresses share their hosts and paths at the front, so it is their later bytes that tell them
// apart. Those bytes also let a search leap over text where no pattern starts: when they occur
// nowhere in the patterns' first bytes, no pattern starts at any position whose first bytes would
// hold them.
class PatternIndex {
  public:
    explicit PatternIndex(std::vector<std::string_view> patterns) : patterns_(std::move(patterns)) {
        shortest_ = pattern(0).size();
        for (int p = 0; p < static_cast<int>(patterns_.size()); ++p) {
            longest_ = std::max(longest_, pattern(p).size());
            shortest_ = std::min(shortest_, pattern(p).size());
            starts_[static_cast<unsigned char>(pattern(p)[0])] = true;
        }
        gram_ = std::min(shortest_, sizeof(std::uint64_t));
        leap_ = shortest_ - gram_ + 1;
        for (int p = 0; p < static_cast<int>(patterns_.size()); ++p) {
            set(grams_, gram_bit(pattern(p).data() + shortest_ - gram_));
            for (std::size_t at = 0; at < leap_; ++at) {
                set(inner_grams_, gram_bit(pattern(p).data() + at));
            }
        }
    }

    std::size_t longest() const { return longest_; }

    // The first position from `from` on where some pattern may start, or the text's size.
    std::size_t next_start(std::string_view text, std::size_t from) const {
        while (text.size() - std::min(from, text.size()) >= shortest_) {
            if (leap_ > 1 &&
                !is_set(inner_grams_, gram_bit(text.data() + from + shortest_ - gram_))) {
                from += leap_;
            } else if (!starts_[static_cast<unsigned char>(text[from])]) {
                ++from;
            } else {
                return from;
            }
        }
        return text.size();
    }
    std::string_view pattern(int p) const { return patterns_.key(p); }

    // True as soon as found(p) is true for a pattern p that starts at text[at].
    template <typename Found>
    bool any_at(std::string_view text, std::size_t at, Found found) const {
        if (text.size() - at < shortest_) {
            return false;
        }
        if (!is_set(grams_, gram_bit(text.data() + at + shortest_ - gram_))) {
            return false;
        }
        return patterns_.any_prefix(text.substr(at), found);
    }

  private:
    static constexpr int kGramBits = 22;
    using Bits = std::vector<std::uint64_t>;

    static void set(Bits& bits, std::size_t bit) {
        bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
    static bool is_set(const Bits& bits, std::size_t bit) {
        return (bits[bit / 64] & (std::uint64_t{1} << (bit % 64))) != 0;
    }

    std::size_t gram_bit(const char* bytes) const {
        std::uint64_t gram = 0;
        if (gram_ == sizeof gram) {
            std::memcpy(&gram, bytes, sizeof gram);
        } else {
            std::memcpy(&gram, bytes, gram_);
        }
        return static_cast<std::size_t>((gram * 0x9E3779B97F4A7C15u) >> (64 - kGramBits));
    }

    base::PrefixIndex patterns_;
    Bits grams_ = Bits((std::size_t{1} << kGramBits) / 64);
    Bits inner_grams_ = Bits((std::size_t{1} << kGramBits) / 64);
    std::array<bool, 256> starts_{};
    std::size_t longest_ = 0;
    std::size_t shortest_ = 0;
    std::size_t gram_ = 0;
    std::size_t leap_ = 1;
};

// The distinct patterns of the replacements, each with the last replacement that looks for it.
struct Patterns {
    std::vector<std::string_view> texts;
    std::vector<int> last_use;
    std::vector<int> of_replacement;  // by replacement; -1 for an empty pattern
};

// A big run gives about a million patterns: an open table of their numbers finds the ones seen
// before without a block of memory for each.
Patterns distinct_patterns(std::string_view text, const ReplacementList& replacements) {
    Patterns patterns;
    patterns.of_replacement.assign(replacements.size(), -1);
    std::vector<int> table(std::bit_ceil(2 * replacements.size() + 1), -1);
    const std::size_t mask = table.size() - 1;
    for (std::size_t k = 0; k < replacements.size(); ++k) {
        const std::string_view pattern = replacements.at(k, text).pattern;
        if (pattern.empty()) {
            continue;
        }
        const std::size_t hash = std::hash<std::string_view>{}(pattern);
        std::size_t slot = hash & mask;
        while (table[slot] >= 0 &&
               patterns.texts[static_cast<std::size_t>(table[slot])] != pattern) {
            slot = (slot + 1) & mask;
        }
        if (table[slot] < 0) {
            table[slot] = static_cast<int>(patterns.texts.size());
            patterns.texts.push_back(pattern);
            patterns.last_use.push_back(0);
        }
        patterns.of_replacement[k] = table[slot];
        patterns.last_use[static_cast<std::size_t>(table[slot])] = static_cast<int>(k);
    }
    return patterns;
}

// Every place where a pattern starts in the text, in position order, and the places of each
// pattern, in position order too: one block for all of them, the places of pattern p being
// order[first[p]] to order[first[p + 1]].
struct Places {
    std::vector<std::size_t> starts;
    std::vector<std::size_t> first;
    std::vector<std::size_t> order;
};

Places find_places(std::string_view text, const PatternIndex& index, std::size_t pattern_count) {
    Places places;
    std::vector<int> pattern_of;
    for (std::size_t at = index.next_start(text, 0); at < text.size();
         at = index.next_start(text, at + 1)) {
        index.any_at(text, at, [&](int p) {
            places.starts.push_back(at);
            pattern_of.push_back(p);
            return false;
        });
    }
    // A counting sort, which keeps the position order within each pattern.
    places.first.assign(pattern_count + 2, 0);
    for (const int p : pattern_of) {
        ++places.first[static_cast<std::size_t>(p) + 2];
    }
    for (std::size_t p = 2; p < places.first.size(); ++p) {
        places.first[p] += places.first[p - 1];
    }
    places.order.resize(pattern_of.size());
    for (std::size_t place = 0; place < pattern_of.size(); ++place) {
        places.order[places.first[static_cast<std::size_t>(pattern_of[place]) + 1]++] = place;
    }
    places.first.pop_back();
    return places;
}

// The replacements made in one pass, or nothing when the text makes that unsafe. What found the
// places goes with the pass: the new text is made without it.
std::optional<ReplacedText> replaced_in_one_pass(std::string_view text,
                                                 const ReplacementList& replacements) {
    Patterns patterns = distinct_patterns(text, replacements);
    if (patterns.texts.empty()) {
        return ReplacedText(text, replacements, {});
    }
    const std::size_t pattern_count = patterns.texts.size();
    const PatternIndex index(std::move(patterns.texts));
    Places places = find_places(text, index, pattern_count);

    ReplacedText current(text, replacements, std::move(places.starts));
    const std::size_t reach = index.longest() - 1;
    for (std::size_t k = 0; k < replacements.size(); ++k) {
        const int pattern = patterns.of_replacement[k];
        if (pattern < 0) {
            continue;
        }
        const AddressReplacement replacement = replacements.at(k, text);
        const std::size_t length = replacement.pattern.size();
        std::size_t searched_to = 0;
        const auto p = static_cast<std::size_t>(pattern);
        for (std::size_t i = places.first[p]; i < places.first[p + 1]; ++i) {
            const std::size_t place = places.order[i];
            const std::size_t at = current.start(place);
            if (at < searched_to || !current.untouched(at, at + length) ||
                !current.starts_character(at, static_cast<int>(k)) ||
                !current.ends_address(at + length, static_cast<int>(k), replacement.end)) {
                continue;
            }
            current.replace(place, static_cast<int>(k));
            searched_to = at + length;
            // A later replacement must not find its pattern in what this one wrote, alone or
            // together with the text around it.
            const std::string before = current.bytes_before(at, reach);
            std::string window = before;
            window += replacement.replacement;
            window += current.bytes_from(at + length, reach);
            const std::size_t written_end = before.size() + replacement.replacement.size();
            for (std::size_t w = 0; w < written_end; ++w) {
                const bool later_finds = index.any_at(window, w, [&](int found) {
                    return w + index.pattern(found).size() > before.size() &&
                           patterns.last_use[static_cast<std::size_t>(found)] > static_cast<int>(k);
                });
                if (later_finds) {
                    return std::nullopt;
                }
            }
        }
    }
    return current;
}

bool apply_in_one_pass(std::string& text, const ReplacementList& replacements) {
    const std::optional<ReplacedText> current = replaced_in_one_pass(text, replacements);
    if (!current) {
        return false;
    }
    if (current->changed()) {
        text = current->text();
    }
    return true;
}

}  // namespace

bool apply_address_replacements(std::string& text, const ReplacementList& replacements) {
    if (apply_in_one_pass(text, replacements)) {
        return true;
    }
    // The patterns kept as places are read from the text as it was given, until the last.
    std::string replaced = text;
    for (std::size_t k = 0; k < replacements.size(); ++k) {
        const AddressReplacement r = replacements.at(k, text);
        replaced = replace_whole_address(replaced, r.pattern, r.replacement, r.end);
    }
    text = std::move(replaced);
    return false;
}

}  // namespace picmove::engine
