/*
 * Holds a set of row positions as a map from the first row of each range to its last. Adding and
 * removing both keep the ranges sorted and apart by at least one row, so neighbours are always one
 * range.
 */
#include "ui/selected_rows.h"

#include <iterator>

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
    // This is the first range that starts after position, so only the one before it can already
    // hold position.
    auto next = ranges_.upper_bound(position);
    if (next != ranges_.begin()) {
        const auto before = std::prev(next);
        if (before->second >= position) {
            return;
        }
        if (before->second + 1 == position) {
            before->second = position;
            // The new row may close a gap: with 1-3 and 5-6, adding 4 makes 1-6.
            if (next != ranges_.end() && next->first == position + 1) {
                before->second = next->second;
                ranges_.erase(next);
            }
            return;
        }
    }
    if (next != ranges_.end() && next->first == position + 1) {
        const int last = next->second;
        ranges_.erase(next);
        ranges_.emplace(position, last);
        return;
    }
    ranges_.emplace(position, position);
}

void SelectedRows::remove_rows(int first, int last) {
    const int removed = last - first + 1;
    std::map<int, int> kept;
    const auto keep = [&kept](int from, int to) {
        if (from > to) {
            return;
        }
        // A range that now touches the one before it joins it.
        if (!kept.empty() && std::prev(kept.end())->second + 1 >= from) {
            std::prev(kept.end())->second = to;
        } else {
            kept.emplace_hint(kept.end(), from, to);
        }
    };
    for (const auto& [from, to] : ranges_) {
        if (to < first) {
            keep(from, to);
        } else if (from > last) {
            keep(from - removed, to - removed);
        } else {
            // Removing 4-6 from 2-9 keeps 2-3 and 4-6 (once 7-9, moved up by 3), which keep()
            // joins into 2-6.
            keep(from, first - 1);
            keep(first, to - removed);
        }
    }
    ranges_ = std::move(kept);
}

std::vector<RowRange> SelectedRows::ranges() const {
    std::vector<RowRange> ranges;
    ranges.reserve(ranges_.size());
    for (const auto& [first, last] : ranges_) {
        ranges.push_back({first, last});
    }
    return ranges;
}

}  // namespace picmove::ui
