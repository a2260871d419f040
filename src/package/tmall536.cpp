#include "package/tmall536.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/text/base64.h"
#include "base/text/gbk_search.h"
#include "package/key_index.h"
#include "package/tmall536_cells.h"
#include "package/tmall536_steps.h"

namespace picmove::package {
namespace {

using namespace tmall536;

struct DecodedKey {
    std::string_view cell;
    std::string_view replacement;
};

struct DecodedPlace {
    std::size_t begin = 0;  // the cell text, in the package as read
    std::size_t end = 0;
    int key = 0;
};

// The one scan decodes only the cells it meets; the plain iteration replaces every occurrence of a
// cell text at once. The two agree when no key text stands anywhere but in the cells decoded for
// it while it is being replaced: not inside a longer Base64 stretch, not in a stretch the scan
// did not decode, not in a decoded description the iteration would still have searched.
bool only_cells_hold_keys(std::string_view original, const std::vector<DecodedKey>& keys,
                          const std::vector<DecodedPlace>& places) {
    // Most texts hold no cell at all: they need no index, whose filter alone is half a megabyte.
    if (keys.empty()) {
        return true;
    }
    std::vector<std::string_view> cells;
    cells.reserve(keys.size());
    for (const auto& key : keys) {
        cells.emplace_back(key.cell);
    }
    const KeyIndex index(std::move(cells), kShortestCell);
    std::size_t next_place = 0;
    const bool stray_in_package = any_base64_stretch(original, [&](std::size_t b, std::size_t e) {
        while (next_place < places.size() && places[next_place].begin < b) {
            ++next_place;
        }
        const bool decoded_here = next_place < places.size() && places[next_place].begin == b &&
                                  places[next_place].end == e;
        const int own = decoded_here ? places[next_place].key : -1;
        // A decoded cell is only hit by keys replaced before its own; any other stretch by all.
        const auto counts = [own](int key) { return own < 0 || key < own; };
        return decoded_here ? index.any(keys[static_cast<std::size_t>(own)].cell, counts)
                            : index.any(original.substr(b, e - b), counts);
    });
    if (stray_in_package) {
        return false;
    }
    for (std::size_t j = 0; j < keys.size(); ++j) {
        const std::string_view description = keys[j].replacement;
        const bool stray_in_description =
            any_base64_stretch(description, [&](std::size_t b, std::size_t e) {
                return index.any(description.substr(b, e - b),
                                 [j](int key) { return static_cast<std::size_t>(key) > j; });
            });
        if (stray_in_description) {
            return false;
        }
    }
    return true;
}

// Where the scan goes on after decoding a cell that closes at close: the plain iteration searches
// the decoded description next, then the package after it. The description, between the tab
// before it and the cell's closing tab, is read here as the rest of the package would follow it,
// as far as a cell's run could reach from inside it. Gives nullopt when a cell opens inside the
// description (the package must go cell by cell), else the place in the package to go on from.
std::optional<std::size_t> after_description(std::string_view package, std::size_t close,
                                             std::string_view replacement) {
    std::size_t reach = close + 1;
    while (reach < package.size() && !ends_cell_run(static_cast<unsigned char>(package[reach]))) {
        ++reach;
    }
    reach = std::min(reach + 1, package.size());
    std::string read;
    read.reserve(1 + replacement.size() + (reach - close));
    read += '\t';
    read += replacement;
    read.append(package.substr(close, reach - close));
    const std::size_t closing_tab = 1 + replacement.size();
    CellFinder finder(read);
    std::size_t at = 0;
    while (at < closing_tab) {
        const std::size_t pos = read.find('\t', at);
        if (pos >= closing_tab) {
            break;
        }
        const auto inner_close = finder.close_at(pos);
        if (!inner_close) {
            at = pos + 1;
            continue;
        }
        if (base::is_well_formed_base64(
                std::string_view(read).substr(pos + 1, *inner_close - pos - 1))) {
            return std::nullopt;
        }
        at = *inner_close + 1;
    }
    return close + std::max(at, closing_tab) - closing_tab;
}

// Decodes in one scan. The scan only reads the package, which therefore holds the cells' texts
// for the whole pass; once it is known that the one scan gives the plain iteration's text, the
// decoded cells, always shorter than their Base64, are written in place front to back. Gives
// nullopt (text unchanged) when the package must go cell by cell.
std::optional<int> decode_in_one_scan(std::string& text, DecodedCells& decoded) {
    const std::string_view package = text;
    std::unordered_map<std::string_view, int> key_of;
    std::set<std::string_view> sorted;
    std::vector<DecodedKey> keys;
    std::vector<DecodedPlace> places;
    CellFinder finder(package);
    std::size_t in = 0;
    while (in < package.size()) {
        const std::size_t pos = package.find('\t', in);
        if (pos == npos) {
            break;
        }
        const auto close = finder.close_at(pos);
        if (!close) {
            in = pos + 1;
            continue;
        }
        const std::string_view cell = package.substr(pos + 1, *close - pos - 1);
        if (!base::is_well_formed_base64(cell)) {
            in = *close + 1;
            continue;
        }
        const auto& [stored, decoded_text] = decoded.entry_in_place(cell);
        const auto [found, is_new] = key_of.try_emplace(stored, static_cast<int>(keys.size()));
        if (is_new) {
            // The common shape that must go cell by cell, a description that extends an
            // earlier one (its Base64 begins with the earlier cell), gives up here rather than
            // after the whole package.
            const auto after = sorted.lower_bound(stored);
            if (after != sorted.begin() && stored.starts_with(*std::prev(after))) {
                return std::nullopt;
            }
            sorted.insert(after, stored);
            keys.push_back({stored, decoded_text});
        }
        places.push_back({pos + 1, *close, found->second});
        if (decoded_text.size() >= cell.size()) {
            return std::nullopt;
        }
        const auto next = after_description(package, *close, decoded_text);
        if (!next) {
            return std::nullopt;
        }
        in = *next;
    }
    if (!only_cells_hold_keys(package, keys, places)) {
        return std::nullopt;
    }
    std::size_t out = 0;
    std::size_t kept_from = 0;
    for (const DecodedPlace& place : places) {
        const std::string_view replacement = keys[static_cast<std::size_t>(place.key)].replacement;
        std::memmove(text.data() + out, text.data() + kept_from, place.begin - kept_from);
        out += place.begin - kept_from;
        std::memcpy(text.data() + out, replacement.data(), replacement.size());
        out += replacement.size();
        kept_from = place.end;
    }
    std::memmove(text.data() + out, text.data() + kept_from, text.size() - kept_from);
    out += text.size() - kept_from;
    text.resize(out);
    return static_cast<int>(keys.size());
}

// Encodes the marked texts pair by pair in one scan. The plain iteration replaces every occurrence
// of a marked text at once; the two agree unless markers overlap, a marker does not start a
// character, an empty text lets its neighbours join into a new marker, or the text between two
// marked texts could itself be read as a marked text. Gives nullopt (text unchanged) then.
std::optional<int> encode_in_one_scan(std::string& text) {
    std::vector<std::size_t> marks;
    for (std::size_t at = find_marker(text, 0); at != npos; at = find_marker(text, at + 1)) {
        if ((!marks.empty() && at < marks.back() + kMarkerSize) || !base::is_char_start(text, at)) {
            return std::nullopt;
        }
        marks.push_back(at);
    }
    std::unordered_map<std::string, std::string> encoded_of;
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    std::size_t done = 0;
    for (std::size_t i = 0; i + 1 < marks.size(); i += 2) {
        const std::size_t inner_begin = marks[i] + kMarkerSize;
        const std::string_view inner =
            std::string_view(text).substr(inner_begin, marks[i + 1] - inner_begin);
        if (inner.empty()) {
            return std::nullopt;
        }
        auto [found, is_new] = encoded_of.try_emplace(std::string(inner));
        if (is_new) {
            found->second = encoded_inner(inner);
        }
        out.append(text, done, marks[i] - done);
        out += found->second;
        done = marks[i + 1] + kMarkerSize;
    }
    out.append(text, done);

    for (std::size_t i = 1; i + 1 < marks.size(); i += 2) {
        const std::size_t gap_begin = marks[i] + kMarkerSize;
        if (encoded_of.contains(text.substr(gap_begin, marks[i + 1] - gap_begin))) {
            return std::nullopt;
        }
    }
    text = std::move(out);
    return static_cast<int>(encoded_of.size());
}

}  // namespace

Tmall536Pass decode_tmall536_cells(std::string& package_text, const base::LogSink& log) {
    log("  正在进行助理5.36数据包的解密处理（可能需要较长时间）……\r\n");
    Tmall536Pass pass;
    DecodedCells decoded_cells;
    if (const auto decoded = decode_in_one_scan(package_text, decoded_cells)) {
        pass.distinct_cells = *decoded;
    } else {
        pass.step_by_step = true;
        pass.distinct_cells = decode_step_by_step(package_text, decoded_cells);
    }
    log("  解密处理完毕……\r\n");
    return pass;
}

Tmall536Pass encode_tmall536_cells(std::string& package_text, EncodeOccasion occasion,
                                   const base::LogSink& log) {
    log(occasion == EncodeOccasion::run_completed
            ? "  图片处理完成，正在进行助理5.36数据包加密处理（可能需要较长时间）……\r\n"
            : "  图片处理中止，正在进行助理5.36数据包加密处理（可能需要较长时间）……\r\n");
    Tmall536Pass pass;
    if (const auto encoded = encode_in_one_scan(package_text)) {
        pass.distinct_cells = *encoded;
    } else {
        pass.step_by_step = true;
        pass.distinct_cells = encode_step_by_step(package_text);
    }
    log("  加密处理完毕……\r\n");
    return pass;
}

}  // namespace picmove::package
