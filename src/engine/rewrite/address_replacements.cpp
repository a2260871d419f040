#include "engine/rewrite/address_replacements.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>

#include "base/system/large_pages.h"
#include "base/text/gbk_search.h"
#include "base/text/prefix_index.h"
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
    explicit PatternIndex(const std::vector<std::string_view>& patterns) : patterns_(patterns) {
        shortest_ = patterns.front().size();
        for (const std::string_view pattern : patterns) {
            longest_ = std::max(longest_, pattern.size());
            shortest_ = std::min(shortest_, pattern.size());
            starts_[static_cast<unsigned char>(pattern[0])] = true;
        }
        gram_ = std::min(shortest_, sizeof(std::uint64_t));
        leap_ = shortest_ - gram_ + 1;
        for (const std::string_view pattern : patterns) {
            set(grams_, gram_bit(pattern.data() + shortest_ - gram_));
            for (std::size_t at = 0; at < leap_; ++at) {
                set(inner_grams_, gram_bit(pattern.data() + at));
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

// The text as the replacements so far have made it, kept as the original text plus the spans of
// it that have been replaced. Positions are those of the original text.
class ReplacedText {
  public:
    ReplacedText(std::string_view original, const std::vector<AddressReplacement>& replacements)
        : original_(original), replacements_(replacements) {}

    bool untouched(std::size_t begin, std::size_t end) const {
        const auto after = spans_.lower_bound(begin);
        if (after != spans_.end() && after->first < end) {
            return false;
        }
        return after == spans_.begin() || std::prev(after)->second.end <= begin;
    }

    // Whether the byte at the untouched position at starts a character of the text as it was
    // before replacement `before` (a replacement looks at the text it started with throughout).
    bool starts_character(std::size_t at, int before) const {
        std::size_t lead_run = 0;
        for (;;) {
            const auto span = span_ending_at(at, before);
            if (span != spans_.end()) {
                const std::string_view written = replacement_of(span);
                for (auto c = written.rbegin(); c != written.rend(); ++c) {
                    if (!base::is_gbk_lead_byte(static_cast<unsigned char>(*c))) {
                        return lead_run % 2 == 0;
                    }
                    ++lead_run;
                }
                at = span->first;
                continue;
            }
            if (at == 0 || !base::is_gbk_lead_byte(static_cast<unsigned char>(original_[at - 1]))) {
                return lead_run % 2 == 0;
            }
            ++lead_run;
            --at;
        }
    }

    // Whether an address that ends at the untouched position at stands whole in the text as it
    // was before replacement `before`.
    bool ends_address(std::size_t at, int before, AddressEnd end) const {
        for (;;) {
            const auto span = spans_.find(at);
            if (span == spans_.end() || span->second.replacement >= before) {
                return at >= original_.size() ||
                       !continues_address(static_cast<unsigned char>(original_[at]), end);
            }
            const std::string_view written = replacement_of(span);
            if (!written.empty()) {
                return !continues_address(static_cast<unsigned char>(written[0]), end);
            }
            at = span->second.end;
        }
    }

    void replace(std::size_t begin, std::size_t end, int replacement) {
        spans_.emplace(begin, Span{end, replacement});
    }

    // Up to count bytes of the current text that come right before the untouched position at.
    std::string bytes_before(std::size_t at, std::size_t count) const {
        std::string reversed;
        auto span = spans_.lower_bound(at);
        while (reversed.size() < count && at > 0) {
            if (span != spans_.begin() && std::prev(span)->second.end == at) {
                --span;
                const std::string_view written = replacement_of(span);
                const std::size_t take = std::min(written.size(), count - reversed.size());
                reversed.append(written.rbegin(), written.rbegin() + static_cast<long>(take));
                at = span->first;
                continue;
            }
            const std::size_t stop = span == spans_.begin() ? 0 : std::prev(span)->second.end;
            const std::size_t take = std::min(at - stop, count - reversed.size());
            reversed.append(
                std::make_reverse_iterator(original_.begin() + static_cast<long>(at)),
                std::make_reverse_iterator(original_.begin() + static_cast<long>(at - take)));
            at -= take;
        }
        return {reversed.rbegin(), reversed.rend()};
    }

    // Up to count bytes of the current text from the untouched position at on.
    std::string bytes_from(std::size_t at, std::size_t count) const {
        std::string bytes;
        auto span = spans_.lower_bound(at);
        while (bytes.size() < count && at < original_.size()) {
            if (span != spans_.end() && span->first == at) {
                const std::string_view written = replacement_of(span);
                bytes.append(written, 0, std::min(written.size(), count - bytes.size()));
                at = span->second.end;
                ++span;
                continue;
            }
            const std::size_t stop = span == spans_.end() ? original_.size() : span->first;
            const std::size_t take = std::min(stop - at, count - bytes.size());
            bytes.append(original_.substr(at, take));
            at += take;
        }
        return bytes;
    }

    std::string text() const {
        std::size_t size = original_.size();
        for (auto span = spans_.begin(); span != spans_.end(); ++span) {
            size = size - (span->second.end - span->first) + replacement_of(span).size();
        }
        std::string out = base::large_page_text(size);
        std::size_t done = 0;
        for (auto span = spans_.begin(); span != spans_.end(); ++span) {
            out.append(original_.substr(done, span->first - done));
            out += replacement_of(span);
            done = span->second.end;
        }
        out.append(original_.substr(done));
        return out;
    }

  private:
    struct Span {
        std::size_t end = 0;
        int replacement = 0;
    };
    using Spans = std::map<std::size_t, Span>;

    Spans::const_iterator span_ending_at(std::size_t at, int before) const {
        auto after = spans_.lower_bound(at);
        if (after == spans_.begin()) {
            return spans_.end();
        }
        --after;
        return after->second.end == at && after->second.replacement < before ? after : spans_.end();
    }

    std::string_view replacement_of(Spans::const_iterator span) const {
        return replacements_[static_cast<std::size_t>(span->second.replacement)].replacement;
    }

    std::string_view original_;
    const std::vector<AddressReplacement>& replacements_;
    Spans spans_;
};

bool apply_in_one_pass(std::string& text, const std::vector<AddressReplacement>& replacements) {
    std::unordered_map<std::string_view, int> pattern_of;
    std::vector<std::string_view> patterns;
    std::vector<int> pattern_for(replacements.size(), -1);
    std::vector<std::size_t> last_use;
    for (std::size_t k = 0; k < replacements.size(); ++k) {
        const std::string_view pattern = replacements[k].pattern;
        if (pattern.empty()) {
            continue;
        }
        const auto [found, is_new] =
            pattern_of.try_emplace(pattern, static_cast<int>(patterns.size()));
        if (is_new) {
            patterns.emplace_back(pattern);
            last_use.push_back(k);
        }
        pattern_for[k] = found->second;
        last_use[static_cast<std::size_t>(found->second)] = k;
    }
    if (patterns.empty()) {
        return true;
    }
    const PatternIndex index(patterns);

    std::vector<std::vector<std::size_t>> places(last_use.size());
    for (std::size_t at = index.next_start(text, 0); at < text.size();
         at = index.next_start(text, at + 1)) {
        index.any_at(text, at, [&](int p) {
            places[static_cast<std::size_t>(p)].push_back(at);
            return false;
        });
    }

    ReplacedText current(text, replacements);
    const std::size_t reach = index.longest() - 1;
    for (std::size_t k = 0; k < replacements.size(); ++k) {
        if (pattern_for[k] < 0) {
            continue;
        }
        const std::size_t length = replacements[k].pattern.size();
        std::size_t searched_to = 0;
        for (const std::size_t at : places[static_cast<std::size_t>(pattern_for[k])]) {
            if (at < searched_to || !current.untouched(at, at + length) ||
                !current.starts_character(at, static_cast<int>(k)) ||
                !current.ends_address(at + length, static_cast<int>(k), replacements[k].end)) {
                continue;
            }
            current.replace(at, at + length, static_cast<int>(k));
            searched_to = at + length;
            // A later replacement must not find its pattern in what this one wrote, alone or
            // together with the text around it.
            const std::string before = current.bytes_before(at, reach);
            std::string window = before;
            window += replacements[k].replacement;
            window += current.bytes_from(at + length, reach);
            const std::size_t written_end = before.size() + replacements[k].replacement.size();
            for (std::size_t i = 0; i < written_end; ++i) {
                const bool later_finds = index.any_at(window, i, [&](int p) {
                    return i + index.pattern(p).size() > before.size() &&
                           last_use[static_cast<std::size_t>(p)] > k;
                });
                if (later_finds) {
                    return false;
                }
            }
        }
    }
    text = current.text();
    return true;
}

}  // namespace

bool apply_address_replacements(std::string& text,
                                const std::vector<AddressReplacement>& replacements) {
    if (apply_in_one_pass(text, replacements)) {
        return true;
    }
    for (const auto& r : replacements) {
        text = replace_whole_address(text, r.pattern, r.replacement, r.end);
    }
    return false;
}

}  // namespace picmove::engine
