/*
 * Keeps a bitmap whose upper levels tell which words below are not zero, so that a search can skip
 * long empty stretches. Inserting marks the number at every level. A search looks in the number's
 * own word first, climbs only when nothing is left there, and comes down through words known to
 * hold a member. Nothing clears a bit, so the levels stay in agreement.
 */
#include "engine/rewrite/index_set.h"

#include <algorithm>
#include <bit>

namespace picmove::engine {
namespace {

constexpr std::size_t kBits = 64;

}  // namespace

IndexSet::IndexSet(std::size_t size) {
    // Size 0 still gets one word, so a top level exists. Size 5000 gives levels of 79, 2 and 1
    // words.
    std::size_t words = std::max<std::size_t>(1, (size + kBits - 1) / kBits);
    levels_.emplace_back(words);
    while (words > 1) {
        words = (words + kBits - 1) / kBits;
        levels_.emplace_back(words);
    }
}

void IndexSet::insert(std::size_t number) {
    // The number must lie below the size, as the index is not checked here.
    for (auto& level : levels_) {
        level[number / kBits] |= std::uint64_t{1} << (number % kBits);
        number /= kBits;
    }
}

bool IndexSet::contains(std::size_t number) const {
    const auto& bits = levels_.front();
    return number / kBits < bits.size() &&
           (bits[number / kBits] & (std::uint64_t{1} << (number % kBits))) != 0;
}

std::size_t IndexSet::next(std::size_t number) const {
    return next_at(0, number);
}

std::size_t IndexSet::previous(std::size_t number) const {
    return number == 0 ? npos : previous_at(0, number - 1);
}

std::size_t IndexSet::next_at(std::size_t level, std::size_t number) const {
    const auto& bits = levels_[level];
    std::size_t word = number / kBits;
    if (word >= bits.size()) {
        return npos;
    }
    std::uint64_t here = bits[word] & (~std::uint64_t{0} << (number % kBits));
    if (here == 0) {
        // The level above says which word holds the next member; the top level is one word.
        if (level + 1 == levels_.size()) {
            return npos;
        }
        // This word has nothing left, so the search goes on from the one after it; past the end,
        // the check above answers npos. With 3 and 200 in a set of 256, next(4) finds word 3 one
        // level up, then bit 8 in it: 3 * 64 + 8 = 200.
        word = next_at(level + 1, word + 1);
        if (word == npos) {
            return npos;
        }
        here = bits[word];
    }
    return word * kBits + static_cast<std::size_t>(std::countr_zero(here));
}

// The greatest member not above number.
std::size_t IndexSet::previous_at(std::size_t level, std::size_t number) const {
    const auto& bits = levels_[level];
    std::size_t word = number / kBits;
    std::uint64_t here = bits[word] & (~std::uint64_t{0} >> (kBits - 1 - number % kBits));
    if (here == 0) {
        // Word 0 has nothing before it, and word - 1 would wrap round.
        if (level + 1 == levels_.size() || word == 0) {
            return npos;
        }
        word = previous_at(level + 1, word - 1);
        if (word == npos) {
            return npos;
        }
        // Taken unmasked, since every member of an earlier word is below number.
        here = bits[word];
    }
    return word * kBits + kBits - 1 - static_cast<std::size_t>(std::countl_zero(here));
}

}  // namespace picmove::engine
