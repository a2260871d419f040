#pragma once

// The rows of the address list that a run counts as finished: those selected before it started
// and those it has finished since, by list position, kept as ranges of neighbouring rows. The
// list's selection is set from it in one step, so that the list view never holds one selection
// range per row: the view walks all of its ranges on every change, and a big run would slow the
// window down with every row it finishes.

#include <map>
#include <vector>

namespace picmove::ui {

struct RowRange {
    int first = 0;
    int last = 0;  // inclusive
    bool operator==(const RowRange&) const = default;
};

class SelectedRows {
  public:
    SelectedRows() = default;
    // Any order; repeats are fine.
    explicit SelectedRows(const std::vector<int>& positions);

    void add(int position);
    // These rows (ascending) have left the list: they leave the set, and the rows below move up.
    void remove_rows(const std::vector<int>& removed);
    void clear() { ranges_.clear(); }

    // Ascending; neighbouring rows always share one range.
    std::vector<RowRange> ranges() const;
    std::vector<int> positions() const;

  private:
    std::map<int, int> ranges_;  // first position -> last position
};

// Moves the positions to where their rows stand once the removed rows (ascending) have left the
// list; the position of a removed row becomes -1. Positions below 0 stay as they are; the others
// must be ascending.
void move_up_after_removal(std::vector<int>& positions, const std::vector<int>& removed);

// The same for a set of rows (ascending), whose removed ones are dropped.
std::vector<int> positions_after_removal(std::vector<int> positions,
                                         const std::vector<int>& removed);

}  // namespace picmove::ui
