#include "engine/rewrite/index_set.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace picmove::engine {
namespace {

// Sizes around the words of each level, members from every one to a few in a thousand: the
// neighbours of every number are those of a plain ordered set.
TEST(IndexSet, FindsTheNeighboursOfEveryNumber) {
    struct Case {
        std::size_t size;
        std::size_t one_in;  // about one number in this many is a member
    };
    const Case cases[] = {{1, 1},      {1, 2},        {63, 3},          {64, 1},   {65, 5},
                          {130, 64},   {4095, 7},     {4096, 500},      {4097, 1}, {4160, 4000},
                          {300000, 3}, {300000, 900}, {300000, 1000000}};
    for (const Case& c : cases) {
        std::mt19937 random(static_cast<unsigned>(c.size * 31 + c.one_in));
        IndexSet set(c.size);
        std::set<std::size_t> plain;
        for (std::size_t n = 0; n < c.size; ++n) {
            if (random() % c.one_in == 0) {
                set.insert(n);
                plain.insert(n);
            }
        }
        for (std::size_t n = 0; n <= c.size; ++n) {
            const auto after = plain.lower_bound(n);
            const std::size_t next = after == plain.end() ? IndexSet::npos : *after;
            const std::size_t previous =
                after == plain.begin() ? IndexSet::npos : *std::prev(after);
            ASSERT_EQ(set.next(n), next) << c.size << "/" << c.one_in << " at " << n;
            ASSERT_EQ(set.previous(n), previous) << c.size << "/" << c.one_in << " at " << n;
            ASSERT_EQ(set.contains(n), plain.contains(n))
                << c.size << "/" << c.one_in << " at " << n;
        }
    }
}

}  // namespace
}  // namespace picmove::engine
