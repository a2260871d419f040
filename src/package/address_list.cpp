#include "package/address_list.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "base/text/gbk_search.h"

namespace picmove::package {

std::string row_address(std::string_view row_text) {
    if (row_text.size() <= 1) {
        return {};
    }
    return std::string(row_text.substr(1, 1000));
}

std::string current_row_address(const AddressList& list) {
    const int current = list.current_row();
    return row_address(current < 0 ? std::string() : list.row_text(current));
}

int exclude_selected_rows(AddressList& list) {
    const std::vector<int> selected = list.selected_positions();
    if (selected.empty()) {
        return list.row_count();
    }
    // Deleting the first case-blind match from the top, text after text, takes the rows of each
    // folded text in top-down order; a queue per folded text gives the same rows in one pass.
    const int count = list.row_count();
    std::unordered_map<std::string, std::deque<int>> rows_by_text;
    for (int position = 0; position < count; ++position) {
        rows_by_text[base::fold_case(list.row_text(position))].push_back(position);
    }
    std::vector<int> doomed;
    for (const int position : selected) {
        const auto found = rows_by_text.find(base::fold_case(list.row_text(position)));
        if (found == rows_by_text.end() || found->second.empty()) {
            continue;
        }
        doomed.push_back(found->second.front());
        found->second.pop_front();
    }
    std::sort(doomed.begin(), doomed.end());
    list.remove_rows(doomed);
    return list.row_count();
}

}  // namespace picmove::package
