#pragma once

// What the 5.36 passes share: where the cell expression finds cells, the markers, and each
// distinct cell text decoded once.

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "package/tmall536.h"

namespace picmove::package::tmall536 {

inline constexpr auto npos = std::string::npos;
inline constexpr std::size_t kMarkerSize = kTmall536Marker.size();

// An encoded cell is a tab, one byte that is not white space, at least 300 more bytes none of
// which is ":", "_", a double quote or "-" (tabs and line breaks allowed), and a tab; the cell runs
// to the last tab it can reach. A description of 226 bytes or more has the length.
inline constexpr std::size_t kShortestCell = 301;

inline bool is_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline constexpr auto kCellStops = [] {
    std::array<bool, 256> stops{};
    for (const unsigned char c : std::string_view(":_\"-")) {
        stops[c] = true;
    }
    return stops;
}();

inline bool ends_cell_run(unsigned char c) {
    return kCellStops[c];
}

// A table, since the passes ask it of every byte of a package more than once.
inline constexpr auto kBase64Chars = [] {
    std::array<bool, 256> chars{};
    for (const unsigned char c :
         std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=")) {
        chars[c] = true;
    }
    return chars;
}();

inline bool is_base64_char(unsigned char c) {
    return kBase64Chars[c];
}

// Finds encoded cells the way a search with the greedy cell expression does, remembering the
// stretch it last walked so that the tabs inside one long stretch do not walk it again each.
class CellFinder {
  public:
    explicit CellFinder(std::string_view text) : text_(text) {}

    void forget() { walked_ = false; }

    // The closing tab of the cell that opens with the tab at pos, if there is one.
    std::optional<std::size_t> close_at(std::size_t pos);

    // The next cell whose opening tab is at or after from, in the order a search finds them.
    std::optional<std::pair<std::size_t, std::size_t>> next(std::size_t from);

    // The first cell at or after from whose text is well-formed Base64; a search passes over the
    // others.
    std::optional<std::pair<std::size_t, std::size_t>> next_well_formed(std::size_t from);

  private:
    void walk(std::size_t from);

    std::string_view text_;
    bool walked_ = false;
    std::size_t walk_from_ = 0;
    std::size_t walk_stop_ = 0;
    std::size_t last_tab_ = npos;
};

// Calls visit(begin, end) for every stretch of Base64 characters long enough to hold a cell, and
// stops at the first that gives true.
template <typename Visit>
bool any_base64_stretch(std::string_view text, Visit visit) {
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && !is_base64_char(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        const std::size_t begin = at;
        while (at < text.size() && is_base64_char(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        if (at - begin >= kShortestCell && visit(begin, at)) {
            return true;
        }
    }
    return false;
}

// Cell texts with what decoding puts in their place: the marker, the GBK description and the
// marker. Both ways of decoding share them, so that a package the one scan gives up on is not
// converted twice.
class DecodedCells {
  public:
    using Entry = std::pair<const std::string_view, std::string>;

    // The entry of a cell, its text copied.
    const Entry& entry(std::string_view cell);

    // The same for a cell whose bytes stay where they are, unchanged, as long as these cells are
    // used: a package's cells are most of the package, too much to hold twice.
    const Entry& entry_in_place(std::string_view cell);

    // The entry of a cell decoded before, or none.
    const Entry* find(std::string_view cell) const;

  private:
    const Entry& add(std::string_view key);

    std::unordered_map<std::string_view, std::string> decoded_;
    std::deque<std::string> copies_;
};

bool is_marker_at(std::string_view text, std::size_t at);
std::size_t find_marker(std::string_view text, std::size_t from);
std::string encoded_inner(std::string_view inner);

}  // namespace picmove::package::tmall536
