#include "package/tmall536_steps.h"

#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/text/base64.h"
#include "base/text/gbk_search.h"
#include "package/key_index.h"

namespace picmove::package::tmall536 {
namespace {

// Pieces of a package that the plain iteration changes each on its own. A walk of the cell
// expression ends at the first stop character after the opening tab's next byte, so no cell
// crosses a stop character that does not follow a tab; a piece starts at such a character. The
// ends of a piece stay what they are: a decoded cell ends with a marker, never with a tab. Pieces
// are cut no shorter than this, so that a text full of stop characters stays a few pieces.
constexpr std::size_t kShortestPiece = 64;

// A piece stands where it is in the package until a step changes it.
struct Piece {
    std::size_t begin;  // in the package
    std::string_view text;
    std::string changed;
};

// The long runs of Base64 hold no stop character: the search steps over them.
std::vector<Piece> pieces_of(std::string_view text, const std::vector<std::string_view>& runs) {
    std::vector<Piece> pieces;
    std::size_t begin = 0;
    auto run = runs.begin();
    if (run != runs.end() && run->data() == text.data()) {
        ++run;
    }
    for (std::size_t at = 1; at < text.size(); ++at) {
        if (run != runs.end() && run->data() == text.data() + at) {
            at += run->size() - 1;
            ++run;
            continue;
        }
        if (at - begin >= kShortestPiece && ends_cell_run(static_cast<unsigned char>(text[at])) &&
            text[at - 1] != '\t') {
            pieces.push_back({begin, text.substr(begin, at - begin), {}});
            begin = at;
        }
    }
    pieces.push_back({begin, text.substr(begin), {}});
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
struct Keys {
    std::vector<std::string_view> texts;
    std::unordered_map<const DecodedCells::Entry*, int> number;
    std::vector<std::string_view> package_runs;  // the long runs of the package, in order
};

Keys keys_of(std::string_view text, DecodedCells& decoded) {
    Keys keys;
    const auto add_runs = [&](std::string_view in, bool of_package) {
        any_base64_stretch(in, [&](std::size_t b, std::size_t e) {
            const std::string_view run = in.substr(b, e - b);
            if (of_package) {
                keys.package_runs.push_back(run);
            }
            const DecodedCells::Entry* entry = decoded.find(run);
            if (entry == nullptr && base::is_well_formed_base64(run)) {
                entry = &decoded.entry(run);
            }
            if (entry != nullptr &&
                keys.number.try_emplace(entry, static_cast<int>(keys.texts.size())).second) {
                keys.texts.push_back(entry->first);
            }
            return false;
        });
    };
    add_runs(text, true);
    for (std::size_t k = 0; k < keys.texts.size(); ++k) {
        add_runs(decoded.entry(keys.texts[k]).second, false);
    }
    return keys;
}

}  // namespace

// Each step takes the first cell of the first piece that has one and replaces the cell's text in
// the pieces that hold it, which an index of the keys tells; only the pieces that change are
// searched again.
int decode_step_by_step(std::string& text, DecodedCells& decoded) {
    const Keys keys = keys_of(text, decoded);
    std::vector<Piece> pieces = pieces_of(text, keys.package_runs);
    const KeyIndex index(keys.texts, kShortestCell);

    std::vector<std::vector<int>> holders(keys.texts.size());
    std::unordered_set<std::uint64_t> held;
    const auto list_keys_in = [&](int p, std::string_view run) {
        index.any(run, [&](int k) {
            const auto pair = (static_cast<std::uint64_t>(k) << 32) | static_cast<unsigned>(p);
            if (held.insert(pair).second) {
                holders[static_cast<std::size_t>(k)].push_back(p);
            }
            return false;
        });
    };
    const auto list_keys = [&](int p) {
        const std::string_view piece = pieces[static_cast<std::size_t>(p)].text;
        any_base64_stretch(piece, [&](std::size_t b, std::size_t e) {
            list_keys_in(p, piece.substr(b, e - b));
            return false;
        });
    };

    // Only a piece with a long run can hold a cell.
    std::vector<Cell> cells(pieces.size());
    std::set<int> with_cell;
    std::size_t at = 0;
    std::size_t walked = pieces.size();
    for (const std::string_view run : keys.package_runs) {
        const auto begin = static_cast<std::size_t>(run.data() - text.data());
        while (at + 1 < pieces.size() && pieces[at + 1].begin <= begin) {
            ++at;
        }
        list_keys_in(static_cast<int>(at), run);
        if (walked != at) {
            walked = at;
            cells[at] = first_cell(pieces[at].text);
            if (cells[at]) {
                with_cell.insert(static_cast<int>(at));
            }
        }
    }

    int steps = 0;
    while (!with_cell.empty()) {
        const int first = *with_cell.begin();
        const auto [open, close] = *cells[static_cast<std::size_t>(first)];
        const std::string cell(
            pieces[static_cast<std::size_t>(first)].text.substr(open + 1, close - open - 1));
        const DecodedCells::Entry& entry = decoded.entry(cell);
        const std::string& replacement = entry.second;
        const std::vector<int>& holding = holders[static_cast<std::size_t>(keys.number.at(&entry))];
        // The pieces that change only gain holders of other keys: a decoded description is
        // shorter than its own cell text.
        for (std::size_t h = 0; h < holding.size(); ++h) {
            const int p = holding[h];
            Piece& piece = pieces[static_cast<std::size_t>(p)];
            std::string next = base::replace_all(piece.text, cell, replacement);
            if (next.size() == piece.text.size()) {
                continue;
            }
            piece.changed = std::move(next);
            piece.text = piece.changed;
            cells[static_cast<std::size_t>(p)] = first_cell(piece.text);
            if (cells[static_cast<std::size_t>(p)]) {
                with_cell.insert(p);
            } else {
                with_cell.erase(p);
            }
            list_keys(p);
        }
        ++steps;
    }

    std::size_t size = 0;
    for (const auto& piece : pieces) {
        size += piece.text.size();
    }
    std::string out;
    out.reserve(size);
    for (const auto& piece : pieces) {
        out += piece.text;
    }
    text = std::move(out);
    return steps;
}

}  // namespace picmove::package::tmall536
