// The finished rows of a run as ranges of neighbouring list positions.

#include "ui/widgets/selected_rows.h"

#include <gtest/gtest.h>

#include <functional>

namespace picmove::ui {

// Found by the test framework beside the type it prints.
void PrintTo(const RowRange& range, std::ostream* out) {
    *out << range.first << "-" << range.last;
}

namespace {

// Each case starts from an empty SelectedRows, runs its change on it and compares ranges(). Both
// ends of a range belong to it, and the ranges come in ascending order with at least one free
// position between them.
TEST(SelectedRows, NeighboursShareOneRangeAndRemovedRowsMoveTheRest) {
    struct Case {
        const char* name;
        std::function<void(SelectedRows&)> change;
        std::vector<RowRange> ranges;
    };
    const Case cases[] = {
        {"rows in order",
         [](SelectedRows& rows) {
             rows = SelectedRows({0, 1, 2, 3});
         },
         {{0, 3}}},
        {"rows out of order with repeats",
         [](SelectedRows& rows) {
             // In order this is 0, 3, 3, 4, 5, 8, 9. The second 3 adds nothing, and the gaps after
             // 0 and 5 split the rest into 0-0, 3-5 and 8-9.
             rows = SelectedRows({5, 3, 4, 9, 3, 8, 0});
         },
         {{0, 0}, {3, 5}, {8, 9}}},
        {"a row that closes a gap joins both sides",
         [](SelectedRows& rows) {
             rows = SelectedRows({1, 2, 4, 5});
             rows.add(3);
         },
         {{1, 5}}},
        {"a row before a range grows it",
         [](SelectedRows& rows) {
             rows = SelectedRows({7, 6});
         },
         {{6, 7}}},
        {"negative positions are no rows", [](SelectedRows& rows) { rows.add(-1); }, {}},
        {"rows above the removed ones stay, rows below move up",
         [](SelectedRows& rows) {
             rows = SelectedRows({0, 1, 10, 11});
             rows.remove_rows({4, 5, 6});
         },
         {{0, 1}, {7, 8}}},
        {"removed rows leave their ranges",
         [](SelectedRows& rows) {
             rows = SelectedRows({2, 3, 4, 5, 6});
             // Rows 3 and 4 go, 2 stays, and 5 and 6 move up by two to 3 and 4, where they touch 2
             // and form 2-4.
             rows.remove_rows({3, 4});
         },
         {{2, 4}}},
        {"ranges that come to touch join",
         [](SelectedRows& rows) {
             rows = SelectedRows({0, 1, 4, 5});
             rows.remove_rows({2, 3});
         },
         {{0, 3}}},
        {"a range removed whole",
         [](SelectedRows& rows) {
             rows = SelectedRows({1, 2, 5});
             rows.remove_rows({0, 1, 2, 3});
         },
         {{1, 1}}},
        {"rows removed here and there",
         [](SelectedRows& rows) {
             rows = SelectedRows({0, 1, 2, 6, 7});
             // The positions all count from before the removal. Row 1 goes, 2 has one removed row
             // above it and becomes 1, 6 and 7 have two and become 4 and 5, and 9 lies below the
             // selected rows and moves nothing.
             rows.remove_rows({1, 4, 9});
         },
         {{0, 1}, {4, 5}}},
    };
    for (const Case& c : cases) {
        SelectedRows rows;
        c.change(rows);
        EXPECT_EQ(rows.ranges(), c.ranges) << c.name;
    }
}

}  // namespace
}  // namespace picmove::ui
