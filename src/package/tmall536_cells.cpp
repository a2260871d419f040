/*
 * Finds cells between tabs and converts their text between Base64 and GBK HTML. CellFinder
 * proposes a cell running from one tab to the last tab its run reaches, and the Base64 check keeps
 * or skips it. DecodedCells then decodes each distinct cell text once and returns the stored entry
 * on later requests.
 */
#include "package/tmall536_cells.h"

#include "base/text/base64.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"

namespace picmove::package::tmall536 {

std::optional<std::size_t> CellFinder::close_at(std::size_t pos) {
    if (text_[pos] != '\t' || pos + 1 >= text_.size() ||
        is_space(static_cast<unsigned char>(text_[pos + 1]))) {
        return std::nullopt;
    }
    const std::size_t from = pos + 2;
    // A walk started anywhere inside the walked stretch would stop at the same byte, so tabs
    // sharing one run share one walk.
    if (!walked_ || from < walk_from_ || from > walk_stop_) {
        walk(from);
    }
    // A reused walk may have seen its last tab before from, which cannot close this cell; at least
    // kShortestCell bytes must lie between the two tabs.
    if (last_tab_ == npos || last_tab_ < from || last_tab_ < pos + 1 + kShortestCell) {
        return std::nullopt;
    }
    return last_tab_;
}

std::optional<std::pair<std::size_t, std::size_t>> CellFinder::next(std::size_t from) {
    for (std::size_t pos = text_.find('\t', from); pos != npos; pos = text_.find('\t', pos + 1)) {
        if (const auto close = close_at(pos)) {
            return std::pair{pos, *close};
        }
    }
    return std::nullopt;
}

std::optional<std::pair<std::size_t, std::size_t>> CellFinder::next_well_formed(std::size_t from) {
    auto cell = next(from);
    while (cell && !base::is_well_formed_base64(
                       text_.substr(cell->first + 1, cell->second - cell->first - 1))) {
        // The closing tab of a rejected cell is passed over, never tried as an opening one.
        cell = next(cell->second + 1);
    }
    return cell;
}

void CellFinder::walk(std::size_t from) {
    walk_from_ = from;
    last_tab_ = npos;
    std::size_t at = from;
    while (at < text_.size() && !ends_cell_run(static_cast<unsigned char>(text_[at]))) {
        if (text_[at] == '\t') {
            last_tab_ = at;
        }
        ++at;
    }
    walk_stop_ = at;
    walked_ = true;
}

const DecodedCells::Entry* DecodedCells::find(std::string_view cell) const {
    const auto found = decoded_.find(cell);
    return found == decoded_.end() ? nullptr : &*found;
}

// Copies a new text first, so its key does not depend on the caller's buffer; entry_in_place skips
// the copy and needs those bytes to stay unchanged.
const DecodedCells::Entry& DecodedCells::entry(std::string_view cell) {
    const Entry* found = find(cell);
    return found != nullptr ? *found : add(copies_.emplace_back(cell));
}

const DecodedCells::Entry& DecodedCells::entry_in_place(std::string_view cell) {
    const Entry* found = find(cell);
    return found != nullptr ? *found : add(cell);
}

const DecodedCells::Entry& DecodedCells::add(std::string_view key) {
    const std::string description = base::utf8_to_gb18030(base::base64_decode(key));
    std::string decoded;
    decoded.reserve(description.size() + 2 * kMarkerSize);
    decoded += kTmall536Marker;
    decoded += description;
    decoded += kTmall536Marker;
    return *decoded_.emplace(key, std::move(decoded)).first;
}

bool is_marker_at(std::string_view text, std::size_t at) {
    // Needs at <= text.size(), or the unsigned subtraction wraps.
    return text.size() - at >= kMarkerSize &&
           base::equals_folded(text.substr(at, kMarkerSize), kTmall536Marker);
}

std::size_t find_marker(std::string_view text, std::size_t from) {
    // Resumes one byte on because a marker can start inside a failed try: "#1#1#a#b#3#" fails at 0
    // and matches at 2.
    for (std::size_t at = text.find('#', from); at != npos; at = text.find('#', at + 1)) {
        if (is_marker_at(text, at)) {
            return at;
        }
    }
    return npos;
}

std::string encoded_inner(std::string_view inner) {
    return base::base64_encode(base::gbk_to_utf8(inner));
}

}  // namespace picmove::package::tmall536
