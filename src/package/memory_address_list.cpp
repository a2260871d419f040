/*
 * Keeps the rows in a vector, with the selection and the current row stored as positions into it.
 * Whatever shifts or drops rows must therefore renumber or reset both, while appending leaves them
 * valid.
 */
#include "package/memory_address_list.h"

namespace picmove::package {

void MemoryAddressList::clear() {
    rows_.clear();
    selected_.clear();
    current_ = -1;
}

void MemoryAddressList::append_rows(const std::vector<std::string>& rows) {
    rows_.insert(rows_.end(), rows.begin(), rows.end());
}

void MemoryAddressList::take_rows(std::vector<std::string>&& rows) {
    append_taken(rows_, std::move(rows));
}

int MemoryAddressList::row_count() const {
    return static_cast<int>(rows_.size());
}

std::string MemoryAddressList::row_text(int position) const {
    if (position < 0 || position >= row_count()) {
        return {};
    }
    return rows_[static_cast<std::size_t>(position)];
}

void MemoryAddressList::remove_rows(const std::vector<int>& positions) {
    // The set drops repeated positions, so its size is the exact number of rows that go and the
    // subtraction below cannot wrap.
    std::set<int> doomed;
    for (const int position : positions) {
        if (position >= 0 && position < row_count()) {
            doomed.insert(position);
        }
    }
    if (doomed.empty()) {
        return;
    }
    std::vector<std::string> kept;
    std::set<int> kept_selected;
    int new_current = -1;
    kept.reserve(rows_.size() - doomed.size());
    // Survivors move up and their marks follow: removing row 1 of four with 1 and 3 selected and 3
    // current leaves 2 selected and current. If the current row itself goes, there is none.
    for (int position = 0; position < row_count(); ++position) {
        if (doomed.count(position) != 0) {
            continue;
        }
        const int new_position = static_cast<int>(kept.size());
        if (selected_.count(position) != 0) {
            kept_selected.insert(new_position);
        }
        if (position == current_) {
            new_current = new_position;
        }
        // Moving a text out leaves rows_ at its old size, so row_count() still bounds the loop.
        kept.push_back(std::move(rows_[static_cast<std::size_t>(position)]));
    }
    rows_ = std::move(kept);
    selected_ = std::move(kept_selected);
    current_ = new_current;
}

void MemoryAddressList::select_row(int position) {
    if (position >= 0 && position < row_count()) {
        selected_.insert(position);
        current_ = position;
    }
}

// The set iterates in ascending order, which the interface promises.
std::vector<int> MemoryAddressList::selected_positions() const {
    return {selected_.begin(), selected_.end()};
}

int MemoryAddressList::current_row() const {
    return current_;
}

std::vector<std::string> MemoryAddressList::release_rows() {
    std::vector<std::string> rows = std::move(rows_);
    // Drops the selection and current row too, which would otherwise point at rows no longer here.
    clear();
    return rows;
}

// Unlike select_row, this leaves the selection alone, and a position out of range clears the
// current row instead of being ignored.
void MemoryAddressList::set_current_row(int position) {
    current_ = (position >= 0 && position < row_count()) ? position : -1;
}

}  // namespace picmove::package
