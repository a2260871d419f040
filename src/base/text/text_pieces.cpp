/*
 * Cuts GBK text into owned strings by finding markers with find_text and copying out what lies
 * between them. The functions that look for more than one match walk forward and resume just past
 * the marker last used, so matches do not overlap. Results are copies and no state is kept, so
 * they may outlive the text passed in.
 */
#include "base/text/text_pieces.h"

#include "base/text/gbk_search.h"

namespace picmove::base {
namespace {

constexpr std::string_view kFullWidthSpace = "\xA1\xA1";

}  // namespace

std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (text.empty()) {
        return pieces;
    }
    // An empty separator has no length to step over in the loop below, so the text comes back
    // whole as a single piece.
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (std::size_t at = find_text(text, separator); at != std::string_view::npos;
         at = find_text(text, separator, start)) {
        pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // With "," the text "a,,b," gives "a", "" and "b": after the last comma start is 5, the size
    // of the text, so no fourth piece is added.
    if (start < text.size()) {
        pieces.emplace_back(text.substr(start));
    }
    return pieces;
}

std::string trim_spaces(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        if (text[begin] == ' ') {
            ++begin;
        } else if (text.substr(begin, 2) == kFullWidthSpace) {
            begin += 2;
        } else {
            break;
        }
    }
    while (end > begin) {
        // Going backwards, a byte's value does not show where a character starts. In B0 A1 A1 the
        // last two bytes look like a full-width space, yet the first of them belongs to B0 A1,
        // hence the is_char_start tests.
        if (text[end - 1] == ' ' && is_char_start(text, end - 1)) {
            --end;
        } else if (end - begin >= 2 && text.substr(end - 2, 2) == kFullWidthSpace &&
                   is_char_start(text, end - 2)) {
            end -= 2;
        } else {
            break;
        }
    }
    return std::string(text.substr(begin, end - begin));
}

std::string text_between(std::string_view text, std::string_view left, std::string_view right) {
    const std::size_t l = find_text(text, left);
    if (l == std::string_view::npos) {
        return {};
    }
    const std::size_t from = l + left.size();
    if (right.empty()) {
        return std::string(text.substr(from));
    }
    // Searching from the end of the left marker skips earlier right markers: "b]a[c]" with "[" and
    // "]" gives "c".
    const std::size_t r = find_text(text, right, from);
    if (r == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(from, r - from));
}

std::string text_after_last(std::string_view text, std::string_view separator) {
    if (separator.empty()) {
        return {};
    }
    // Every match is visited from the front and the latest kept: for "a/b/c" last becomes 1, then
    // 3, and "c" is returned.
    std::size_t last = std::string_view::npos;
    for (std::size_t at = find_text(text, separator); at != std::string_view::npos;
         at = find_text(text, separator, at + separator.size())) {
        last = at;
    }
    if (last == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(last + separator.size()));
}

std::vector<std::string> all_texts_between(std::string_view text, std::string_view left,
                                           std::string_view right) {
    std::vector<std::string> found;
    if (left.empty() || right.empty()) {
        return found;
    }
    std::size_t from = 0;
    while (true) {
        const std::size_t l = find_text(text, left, from);
        if (l == std::string_view::npos) {
            break;
        }
        const std::size_t inner = l + left.size();
        const std::size_t r = find_text(text, right, inner);
        // A left marker that is not closed ends the scan, so "[ a ][ ][b" gives only "a"; the
        // blank piece is trimmed to nothing and dropped.
        if (r == std::string_view::npos) {
            break;
        }
        std::string piece = trim_spaces(text.substr(inner, r - inner));
        if (!piece.empty()) {
            found.push_back(std::move(piece));
        }
        from = r + right.size();
    }
    return found;
}

}  // namespace picmove::base
