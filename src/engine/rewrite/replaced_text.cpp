/*
 * Lets a caller look at the text as earlier replacements left it without building that text after
 * each one. A query turns a position into a place number by binary search in starts_, then asks
 * replaced_ for the nearest replaced place on either side and reads either the written text or the
 * original bytes between. replace() only marks a place; text() puts the result together at the
 * end. All of this rests on starts_ being sorted and on replaced ranges never overlapping.
 */
#include "engine/rewrite/replaced_text.h"

#include <algorithm>
#include <iterator>

#include "base/system/large_pages.h"
#include "base/text/gbk_search.h"

namespace picmove::engine {

// starts_ is declared before replaced_by_ and replaced_, so it is already filled when they take
// their size from it; reordering the members would break that.
ReplacedText::ReplacedText(std::string_view original, const ReplacementList& replacements,
                           std::vector<std::size_t> starts)
    : original_(original),
      replacements_(replacements),
      starts_(std::move(starts)),
      replaced_by_(starts_.size(), -1),
      replaced_(starts_.size()) {}

// With starts 3, 10 and 20, position 10 gives 1, 11 gives 2, and 21 gives 3, the number of places.
std::size_t ReplacedText::first_place_from(std::size_t at) const {
    return static_cast<std::size_t>(std::lower_bound(starts_.begin(), starts_.end(), at) -
                                    starts_.begin());
}

std::size_t ReplacedText::replaced_at(std::size_t at) const {
    const std::size_t place = replaced_.next(first_place_from(at));
    return place != npos && starts_[place] == at ? place : npos;
}

std::size_t ReplacedText::end_of(std::size_t place) const {
    return starts_[place] +
           replacements_.pattern_size(static_cast<std::size_t>(replaced_by_[place]));
}

std::string_view ReplacedText::written_at(std::size_t place) const {
    return replacements_.replacement(static_cast<std::size_t>(replaced_by_[place]));
}

bool ReplacedText::untouched(std::size_t begin, std::size_t end) const {
    const std::size_t from = first_place_from(begin);
    const std::size_t after = replaced_.next(from);
    if (after != npos && starts_[after] < end) {
        return false;
    }
    // As replaced ranges do not overlap, the nearest one before begin also reaches furthest, so
    // checking it is enough. A pattern of 5 bytes at 10 ends at 15: a range that begins at 15 is
    // untouched, one that begins at 14 is not.
    const std::size_t before = replaced_.previous(from);
    return before == npos || end_of(before) <= begin;
}

// Walks back over the unbroken run of bytes in the GBK lead range. The byte before that run ends a
// character, so the run begins on a boundary and pairs up from there: after two such bytes the
// position starts a character, after one or three it is a second byte.
bool ReplacedText::starts_character(std::size_t at, int before) const {
    std::size_t lead_run = 0;
    for (;;) {
        const std::size_t place = replaced_.previous(first_place_from(at));
        // A place taken by replacement `before` or a later one is passed over here, so its
        // original bytes are read instead.
        if (place != npos && end_of(place) == at && replacement_at(place) < before) {
            const std::string_view written = written_at(place);
            for (auto c = written.rbegin(); c != written.rend(); ++c) {
                if (!base::is_gbk_lead_byte(static_cast<unsigned char>(*c))) {
                    return lead_run % 2 == 0;
                }
                ++lead_run;
            }
            // The written text was empty or all lead-range bytes, so the run goes on into what
            // stands before the pattern.
            at = starts_[place];
            continue;
        }
        if (at == 0 || !base::is_gbk_lead_byte(static_cast<unsigned char>(original_[at - 1]))) {
            return lead_run % 2 == 0;
        }
        ++lead_run;
        --at;
    }
}

bool ReplacedText::ends_address(std::size_t at, int before, AddressEnd end) const {
    for (;;) {
        const std::size_t place = replaced_at(at);
        if (place == npos || replacement_at(place) >= before) {
            return at >= original_.size() ||
                   !continues_address(static_cast<unsigned char>(original_[at]), end);
        }
        const std::string_view written = written_at(place);
        if (!written.empty()) {
            return !continues_address(static_cast<unsigned char>(written[0]), end);
        }
        // A replacement with nothing written leaves no byte to judge by, so the text behind its
        // pattern decides, and that may be another replaced place.
        at = end_of(place);
    }
}

// Nothing is checked here: the caller must have found the pattern's whole range untouched, or
// ranges would overlap and the neighbour lookups would give wrong answers.
void ReplacedText::replace(std::size_t place, int replacement) {
    replaced_by_[place] = replacement;
    replaced_.insert(place);
}

// Collects the bytes backwards and turns them round at the end. With "cd" in "abcdef" replaced by
// "X", four bytes before 6 are gathered as "fe", "X", "b" and returned as "bXef".
std::string ReplacedText::bytes_before(std::size_t at, std::size_t count) const {
    std::string reversed;
    // The replaced places before this one are the ones still ahead of the walk.
    std::size_t bound = first_place_from(at);
    while (reversed.size() < count && at > 0) {
        const std::size_t place = replaced_.previous(bound);
        if (place != npos && end_of(place) == at) {
            const std::string_view written = written_at(place);
            const std::size_t take = std::min(written.size(), count - reversed.size());
            reversed.append(written.rbegin(), written.rbegin() + static_cast<long>(take));
            at = starts_[place];
            bound = place;
            continue;
        }
        const std::size_t stop = place == npos ? 0 : end_of(place);
        const std::size_t take = std::min(at - stop, count - reversed.size());
        reversed.append(
            std::make_reverse_iterator(original_.begin() + static_cast<long>(at)),
            std::make_reverse_iterator(original_.begin() + static_cast<long>(at - take)));
        at -= take;
    }
    return {reversed.rbegin(), reversed.rend()};
}

// The same walk forwards: in that example four bytes from 0 are "ab", "X" and "e". Fewer come back
// when the text ends first.
std::string ReplacedText::bytes_from(std::size_t at, std::size_t count) const {
    std::string bytes;
    std::size_t place = replaced_.next(first_place_from(at));
    while (bytes.size() < count && at < original_.size()) {
        if (place != npos && starts_[place] == at) {
            const std::string_view written = written_at(place);
            bytes.append(written, 0, std::min(written.size(), count - bytes.size()));
            at = end_of(place);
            place = replaced_.next(place + 1);
            continue;
        }
        const std::size_t stop = place == npos ? original_.size() : starts_[place];
        const std::size_t take = std::min(stop - at, count - bytes.size());
        bytes.append(original_.substr(at, take));
        at += take;
    }
    return bytes;
}

std::string ReplacedText::text() const {
    // The final length is added up first, so that the room is asked for once: 100 bytes with a
    // pattern of 10 replaced by 25 make 115.
    std::size_t size = original_.size();
    for (std::size_t place = replaced_.next(0); place != npos; place = replaced_.next(place + 1)) {
        size = size - (end_of(place) - starts_[place]) + written_at(place).size();
    }
    std::string out = base::large_page_text(size);
    std::size_t done = 0;
    for (std::size_t place = replaced_.next(0); place != npos; place = replaced_.next(place + 1)) {
        out.append(original_.substr(done, starts_[place] - done));
        out += written_at(place);
        done = end_of(place);
    }
    out.append(original_.substr(done));
    return out;
}

}  // namespace picmove::engine
