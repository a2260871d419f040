#pragma once

// The list of picture rows a run will handle: one row marker character followed by the address
// (GBK). The window shows it in a list view, the command line and the tests keep it in memory;
// listing, exclusion and the run work through this interface only.

#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace picmove::package {

// Adds more at the end of rows, taking the texts over; into an empty list the whole vector moves.
inline void append_taken(std::vector<std::string>& rows, std::vector<std::string>&& more) {
    if (rows.empty()) {
        rows = std::move(more);
    } else {
        rows.insert(rows.end(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
    }
}

class AddressList {
  public:
    virtual ~AddressList() = default;

    virtual void clear() = 0;
    virtual void append_rows(const std::vector<std::string>& rows) = 0;
    // The same for rows the caller is done with: a list that keeps the texts as they are takes
    // them over instead of holding a listing's worth of rows twice.
    virtual void take_rows(std::vector<std::string>&& rows) { append_rows(rows); }
    virtual int row_count() const = 0;
    // Empty for a position that does not exist.
    virtual std::string row_text(int position) const = 0;
    // Positions ascending; positions that do not exist are ignored.
    virtual void remove_rows(const std::vector<int>& positions) = 0;
    // Adds the row to the selection; during a run the selected rows are the finished ones.
    virtual void select_row(int position) = 0;
    virtual std::vector<int> selected_positions() const = 0;
    // The row the user last put the selection on, or -1.
    virtual int current_row() const = 0;
};

// The address of a row: the row text from its second byte on, at most 1000 bytes.
std::string row_address(std::string_view row_text);

std::string current_row_address(const AddressList& list);

// Removes the selected rows by text: for each selected row text, in list order, the first row
// from the top that equals it without regard to ASCII letter case. Returns the new row count.
int exclude_selected_rows(AddressList& list);

}  // namespace picmove::package
