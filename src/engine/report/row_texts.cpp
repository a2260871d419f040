/*
 * Joins the row texts into one buffer and finds each by where it ends: for ab and cde the ends are
 * 2 and 5, so row 1 starts at 2 and is 3 bytes long.
 */
#include "engine/report/row_texts.h"

namespace picmove::engine {

RowTexts::RowTexts(std::vector<std::string> rows) {
    std::size_t size = 0;
    for (const std::string& row : rows) {
        size += row.size();
    }
    texts_.reserve(size);
    ends_.reserve(rows.size());
    for (std::string& row : rows) {
        texts_.insert(texts_.end(), row.begin(), row.end());
        ends_.push_back(texts_.size());
        std::string().swap(row);
    }
}

std::string_view RowTexts::operator[](std::size_t row) const {
    const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
    return {texts_.data() + begin, ends_[row] - begin};
}

}  // namespace picmove::engine
