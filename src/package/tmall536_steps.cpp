#include "package/tmall536_steps.h"

#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "package/key_index.h"
#include "text/base64.h"
#include "text/gbk_search.h"

namespace picmove::package::tmall536 {
namespace {

// Pieces of a package that the plain iteration changes each on its own. A walk of the cell
// expression ends at the first stop character after the opening tab's next byte, so no cell
// crosses a stop character that does not follow a tab; a piece starts at such a character. The
// ends of a piece stay what they are: a decoded cell ends with a marker, never with a tab. Pieces
// are cut no shorter than this, so that a text full of stop characters stays a few strings.
constexpr std::size_t kShortestPiece = 64;

std::vector<std::string> pieces_of(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    for (std::size_t at = 1; at < text.size(); ++at) {
        if (at - begin >= kShortestPiece && ends_cell_run(static_cast<unsigned char>(text[at])) &&
            text[at - 1] != '\t') {
            pieces.emplace_back(text.substr(begin, at - begin));
            begin = at;
        }
    }
    pieces.emplace_back(text.substr(begin));
    return pieces;
}

using Cell = std::optional<std::pair<std::size_t, std::size_t>>;

Cell first_cell(std::string_view piece) {
    return CellFinder(piece).next_well_formed(0);
}

// Every cell the iteration can take is a whole run of Base64 between two tabs, in the package or
// in a decoded description: parts of a run that a replacement split stand next to a marker. These
// runs, the descriptions they decode to, and the runs in those, are the keys, known before the
// first step.
std::vector<std::string_view> keys_of(std::string_view text, DecodedCells& decoded) {
    std::vector<std::string_view> keys;
    std::unordered_set<std::string_view> known;
    const auto add_runs = [&](std::string_view in) {
        any_base64_stretch(in, [&](std::size_t b, std::size_t e) {
            const std::string_view run = in.substr(b, e - b);
            if (text::is_well_formed_base64(run) && !known.contains(run)) {
                const std::string& stored = decoded.entry(run).first;
                known.insert(stored);
                keys.push_back(stored);
            }
            return false;
        });
    };
    add_runs(text);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        add_runs(decoded.entry(keys[k]).second);
    }
    return keys;
}

}  // namespace

// Each step takes the first cell of the first piece that has one and replaces the cell's text in
// the pieces that hold it, which an index of the keys tells; only the pieces that change are
// searched again.
int decode_step_by_step(std::string& text, DecodedCells& decoded) {
    std::vector<std::string> pieces = pieces_of(text);
    const std::vector<std::string_view> keys = keys_of(text, decoded);
    std::unordered_map<std::string_view, int> key_number;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        key_number.emplace(keys[k], static_cast<int>(k));
    }
    const KeyIndex index(keys, kShortestCell);

    std::vector<std::vector<int>> holders(keys.size());
    std::unordered_set<std::uint64_t> held;
    const auto list_keys = [&](int p) {
        const std::string_view piece = pieces[static_cast<std::size_t>(p)];
        any_base64_stretch(piece, [&](std::size_t b, std::size_t e) {
            return index.any(piece.substr(b, e - b), [&](int k) {
                const auto pair = (static_cast<std::uint64_t>(k) << 32) | static_cast<unsigned>(p);
                if (held.insert(pair).second) {
                    holders[static_cast<std::size_t>(k)].push_back(p);
                }
                return false;
            });
        });
    };

    std::vector<Cell> cells(pieces.size());
    std::set<int> with_cell;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        cells[p] = first_cell(pieces[p]);
        if (cells[p]) {
            with_cell.insert(static_cast<int>(p));
        }
        list_keys(static_cast<int>(p));
    }

    int steps = 0;
    while (!with_cell.empty()) {
        const int first = *with_cell.begin();
        const auto [open, close] = *cells[static_cast<std::size_t>(first)];
        const std::string cell =
            pieces[static_cast<std::size_t>(first)].substr(open + 1, close - open - 1);
        const auto& [key, replacement] = decoded.entry(cell);
        const std::vector<int>& holding = holders[static_cast<std::size_t>(key_number.at(key))];
        // The pieces that change only gain holders of other keys: a decoded description is
        // shorter than its own cell text.
        for (std::size_t h = 0; h < holding.size(); ++h) {
            const int p = holding[h];
            std::string& piece = pieces[static_cast<std::size_t>(p)];
            std::string next = text::replace_all(piece, cell, replacement);
            if (next.size() == piece.size()) {
                continue;
            }
            piece = std::move(next);
            cells[static_cast<std::size_t>(p)] = first_cell(piece);
            if (cells[static_cast<std::size_t>(p)]) {
                with_cell.insert(p);
            } else {
                with_cell.erase(p);
            }
            list_keys(p);
        }
        ++steps;
    }

    text.clear();
    for (const auto& piece : pieces) {
        text += piece;
    }
    return steps;
}

}  // namespace picmove::package::tmall536
