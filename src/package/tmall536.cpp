#include "package/tmall536.h"

#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "package/key_index.h"
#include "text/base64.h"
#include "text/encoding.h"
#include "text/gbk_search.h"

namespace picmove::package {
namespace {

constexpr auto npos = std::string::npos;
constexpr std::size_t kMarkerSize = kTmall536Marker.size();

// An encoded cell is a tab, one byte that is not white space, at least 300 more bytes none of
// which is ":", "_", a double quote or "-" (tabs and line breaks allowed), and a tab; the cell runs
// to the last tab it can reach. A description of 226 bytes or more has the length.
constexpr std::size_t kShortestCell = 301;

bool is_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool ends_cell_run(unsigned char c) {
    return c == ':' || c == '_' || c == '"' || c == '-';
}

bool is_base64_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/' || c == '=';
}

// Finds encoded cells the way a search with the greedy cell expression does, remembering the
// stretch it last walked so that the tabs inside one long stretch do not walk it again each.
class CellFinder {
  public:
    explicit CellFinder(std::string_view text) : text_(text) {}

    void forget() { walked_ = false; }

    // The closing tab of the cell that opens with the tab at pos, if there is one.
    std::optional<std::size_t> close_at(std::size_t pos) {
        if (text_[pos] != '\t' || pos + 1 >= text_.size() ||
            is_space(static_cast<unsigned char>(text_[pos + 1]))) {
            return std::nullopt;
        }
        const std::size_t from = pos + 2;
        if (!walked_ || from < walk_from_ || from > walk_stop_) {
            walk(from);
        }
        if (last_tab_ == npos || last_tab_ < from || last_tab_ < pos + 1 + kShortestCell) {
            return std::nullopt;
        }
        return last_tab_;
    }

    // The next cell whose opening tab is at or after from, in the order a search finds them.
    std::optional<std::pair<std::size_t, std::size_t>> next(std::size_t from) {
        for (std::size_t pos = text_.find('\t', from); pos != npos;
             pos = text_.find('\t', pos + 1)) {
            if (const auto close = close_at(pos)) {
                return std::pair{pos, *close};
            }
        }
        return std::nullopt;
    }

  private:
    void walk(std::size_t from) {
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

    std::string_view text_;
    bool walked_ = false;
    std::size_t walk_from_ = 0;
    std::size_t walk_stop_ = 0;
    std::size_t last_tab_ = npos;
};

std::string decoded_cell(std::string_view cell) {
    std::string decoded(kTmall536Marker);
    decoded += text::utf8_to_gbk(text::base64_decode(cell));
    decoded += kTmall536Marker;
    return decoded;
}

// The plain iteration: the first well-formed cell, every occurrence of its text decoded, then the
// search from the start again. A cell that is not well-formed is only
// passed over, so the search can go on after it instead of starting again.
int decode_step_by_step(std::string& text) {
    int decoded = 0;
    for (;;) {
        CellFinder finder(text);
        auto cell = finder.next(0);
        while (cell && !text::is_well_formed_base64(std::string_view(text).substr(
                           cell->first + 1, cell->second - cell->first - 1))) {
            cell = finder.next(cell->second + 1);
        }
        if (!cell) {
            return decoded;
        }
        const std::string found = text.substr(cell->first + 1, cell->second - cell->first - 1);
        text = text::replace_all(text, found, decoded_cell(found));
        ++decoded;
    }
}

// Calls visit(begin, end) for every stretch of Base64 characters long enough to hold a cell.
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

struct DecodedKey {
    std::string cell;
    std::string replacement;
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

// Decodes in place in one scan: the text already decided moves to the front of the buffer, and a
// decoded cell, always shorter than its Base64, is written just before the rest of the package,
// where the scan reads it next as the plain iteration would. Gives nullopt (text unchanged) when
// the package needs the plain iteration.
std::optional<int> decode_in_one_scan(std::string& text) {
    const std::string original = text;
    std::string& buffer = text;
    std::unordered_map<std::string, int> key_of;
    std::vector<DecodedKey> keys;
    std::vector<DecodedPlace> places;
    CellFinder finder(buffer);
    std::size_t out = 0;
    std::size_t in = 0;
    std::size_t written_end = 0;
    const auto keep = [&](std::size_t end) {
        if (out != in) {
            std::memmove(buffer.data() + out, buffer.data() + in, end - in);
        }
        out += end - in;
        in = end;
    };
    const auto give_up = [&] {
        text = original;
        return std::nullopt;
    };
    while (in < buffer.size()) {
        const std::size_t pos = buffer.find('\t', in);
        if (pos == npos) {
            keep(buffer.size());
            break;
        }
        keep(pos);
        const auto close = finder.close_at(pos);
        if (!close) {
            keep(pos + 1);
            continue;
        }
        const std::string_view cell(buffer.data() + pos + 1, *close - pos - 1);
        if (!text::is_well_formed_base64(cell)) {
            keep(*close + 1);
            continue;
        }
        if (pos < written_end) {
            // A cell inside a decoded description.
            return give_up();
        }
        const auto [found, is_new] =
            key_of.try_emplace(std::string(cell), static_cast<int>(keys.size()));
        if (is_new) {
            keys.push_back({found->first, decoded_cell(cell)});
        }
        places.push_back({pos + 1, *close, found->second});
        const std::string& replacement = keys[found->second].replacement;
        if (replacement.size() >= cell.size()) {
            return give_up();
        }
        const std::size_t start = *close - replacement.size() - 1;
        std::memcpy(buffer.data() + start + 1, replacement.data(), replacement.size());
        buffer[start] = '\t';
        in = start;
        written_end = *close;
        finder.forget();
    }
    buffer.resize(out);
    if (!only_cells_hold_keys(original, keys, places)) {
        return give_up();
    }
    return static_cast<int>(keys.size());
}

bool is_marker_at(std::string_view text, std::size_t at) {
    return text.size() - at >= kMarkerSize &&
           text::equals_folded(text.substr(at, kMarkerSize), kTmall536Marker);
}

std::size_t find_marker(std::string_view text, std::size_t from) {
    for (std::size_t at = text.find('#', from); at != npos; at = text.find('#', at + 1)) {
        if (is_marker_at(text, at)) {
            return at;
        }
    }
    return npos;
}

std::string encoded_inner(std::string_view inner) {
    return text::base64_encode(text::gbk_to_utf8(inner));
}

// Every marked text (markers in either letter case, the text between exactly as given) starting a
// character, left to right, replaced.
std::string replace_marked(std::string_view text, std::string_view inner,
                           std::string_view replacement) {
    std::string out;
    std::size_t done = 0;
    for (std::size_t at = find_marker(text, 0); at != npos;) {
        const std::size_t close = at + kMarkerSize + inner.size();
        if (text::is_char_start(text, at) && text.substr(at + kMarkerSize, inner.size()) == inner &&
            is_marker_at(text, close)) {
            out.append(text, done, at - done);
            out += replacement;
            done = close + kMarkerSize;
            at = find_marker(text, done);
        } else {
            at = find_marker(text, at + 1);
        }
    }
    out.append(text, done);
    return out;
}

// The plain iteration: the first marker that a later marker follows, the shortest text up to the
// next marker, every occurrence of the marked text encoded, then the search from the start again.
// A marked text that replacing cannot change (its marker does not start a character) ends the
// pass instead of repeating it forever.
int encode_step_by_step(std::string& text) {
    int encoded = 0;
    for (;;) {
        std::size_t open = npos;
        std::size_t close = npos;
        for (std::size_t at = find_marker(text, 0); at != npos; at = find_marker(text, at + 1)) {
            close = find_marker(text, at + kMarkerSize);
            if (close != npos) {
                open = at;
                break;
            }
        }
        if (open == npos) {
            return encoded;
        }
        const std::string inner = text.substr(open + kMarkerSize, close - open - kMarkerSize);
        std::string next = replace_marked(text, inner, encoded_inner(inner));
        if (next == text) {
            return encoded;
        }
        text = std::move(next);
        ++encoded;
    }
}

// Encodes the marked texts pair by pair in one scan. The plain iteration replaces every occurrence
// of a marked text at once; the two agree unless markers overlap, a marker does not start a
// character, an empty text lets its neighbours join into a new marker, or the text between two
// marked texts could itself be read as a marked text. Gives nullopt (text unchanged) then.
std::optional<int> encode_in_one_scan(std::string& text) {
    std::vector<std::size_t> marks;
    for (std::size_t at = find_marker(text, 0); at != npos; at = find_marker(text, at + 1)) {
        if ((!marks.empty() && at < marks.back() + kMarkerSize) || !text::is_char_start(text, at)) {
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

Tmall536Pass decode_tmall536_cells(std::string& package_text, const text::LogSink& log) {
    log("  正在进行助理5.36数据包的解密处理（可能需要较长时间）……\r\n");
    Tmall536Pass pass;
    if (const auto decoded = decode_in_one_scan(package_text)) {
        pass.distinct_cells = *decoded;
    } else {
        pass.step_by_step = true;
        pass.distinct_cells = decode_step_by_step(package_text);
    }
    log("  解密处理完毕……\r\n");
    return pass;
}

Tmall536Pass encode_tmall536_cells(std::string& package_text, EncodeOccasion occasion,
                                   const text::LogSink& log) {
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
