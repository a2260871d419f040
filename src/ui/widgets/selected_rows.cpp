/*
 * Keeps a set of row positions as separate ranges in a map and hands it out as ranges or single
 * positions. add joins ranges that touch, so two ranges always have at least one row between them.
 * Removing rows takes the set apart into ascending positions, shifts those and builds the set
 * again through add.
 */
#include "ui/widgets/selected_rows.h"

#include <iterator>
#include <vector>

namespace picmove::ui {

SelectedRows::SelectedRows(const std::vector<int>& positions) {
    for (const int position : positions) {
        add(position);
    }
}

void SelectedRows::add(int position) {
    if (position < 0) {
        return;
    }
    // next is the first range that starts after position, so only the one before it can hold
    // position or end just short of it.
    auto next = ranges_.upper_bound(position);
    if (next != ranges_.begin()) {
        const auto before = std::prev(next);
        if (before->second >= position) {
            return;
        }
        if (before->second + 1 == position) {
            before->second = position;
            // Adding 5 to 2-4 and 6-8 closes the gap: the first range takes over the second's end
            // and becomes 2-8.
            if (next != ranges_.end() && next->first == position + 1) {
                before->second = next->second;
                ranges_.erase(next);
            }
            return;
        }
    }
    // A range's start is its map key and cannot change in place, so adding 5 replaces 6-8 with a
    // new 5-8.
    if (next != ranges_.end() && next->first == position + 1) {
        const int last = next->second;
        ranges_.erase(next);
        ranges_.emplace(position, last);
        return;
    }
    ranges_.emplace(position, position);
}

// Rebuilding joins ranges that close up: 2-3 and 5-6 become 2-5 once row 4 goes.
void SelectedRows::remove_rows(const std::vector<int>& removed) {
    *this = SelectedRows(positions_after_removal(positions(), removed));
}

std::vector<RowRange> SelectedRows::ranges() const {
    std::vector<RowRange> ranges;
    ranges.reserve(ranges_.size());
    for (const auto& [first, last] : ranges_) {
        ranges.push_back({first, last});
    }
    return ranges;
}

std::vector<int> SelectedRows::positions() const {
    std::vector<int> positions;
    for (const auto& [first, last] : ranges_) {
        for (int position = first; position <= last; ++position) {
            positions.push_back(position);
        }
    }
    return positions;
}

// gone only moves forward, so one pass is enough, but both lists must ascend. Its distance from
// the start counts the removed rows above: with 2 and 4 removed, positions 1, 4 and 6 become 1, -1
// and 4.
void move_up_after_removal(std::vector<int>& positions, const std::vector<int>& removed) {
    auto gone = removed.begin();
    for (int& position : positions) {
        if (position < 0) {
            continue;
        }
        while (gone != removed.end() && *gone < position) {
            ++gone;
        }
        position = gone != removed.end() && *gone == position
                       ? -1
                       : position - static_cast<int>(gone - removed.begin());
    }
}

std::vector<int> positions_after_removal(std::vector<int> positions,
                                         const std::vector<int>& removed) {
    move_up_after_removal(positions, removed);
    std::erase_if(positions, [](int position) { return position < 0; });
    return positions;
}

}  // namespace picmove::ui
