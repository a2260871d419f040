#include "base/text/gbk_search.h"

#include <algorithm>
#include <cstring>

namespace picmove::base {
namespace {

unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool same_folded(const char* a, std::string_view b) {
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

template <typename Find>
std::string replace_with(std::string_view text, std::string_view pattern,
                         std::string_view replacement, Find find_next) {
    if (pattern.empty()) {
        return std::string(text);
    }
    std::string out;
    std::size_t done = 0;
    std::size_t at = find_next(text, pattern, 0);
    if (at == std::string_view::npos) {
        return std::string(text);
    }
    out.reserve(text.size());
    while (at != std::string_view::npos) {
        out.append(text.substr(done, at - done));
        out.append(replacement);
        done = at + pattern.size();
        at = find_next(text, pattern, done);
    }
    out.append(text.substr(done));
    return out;
}

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// The bytes of the lead-byte range right before pos. A byte outside that range always ends a
// character, so such a run pairs up from its start: pos starts a unit when the run is even. This
// keeps the check local instead of scanning from the start of the text.
std::size_t lead_run_before(std::string_view text, std::size_t pos) {
    std::size_t run = 0;
    while (run < pos && is_gbk_lead_byte(static_cast<unsigned char>(text[pos - run - 1]))) {
        ++run;
    }
    return run;
}

}  // namespace

bool starts_four_byte_character(std::string_view text) {
    const auto byte = [text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    return text.size() >= 4 && is_gbk_lead_byte(byte(0)) && is_digit(byte(1)) &&
           is_gbk_lead_byte(byte(2)) && is_digit(byte(3));
}

bool is_char_start(std::string_view text, std::size_t pos) {
    if (lead_run_before(text, pos) % 2 != 0) {
        return false;
    }
    // pos starts a two-byte unit. GB18030's four-byte characters are two units of a lead byte and
    // a digit, a pair GBK never has: an odd number of such units right before pos puts pos
    // between the halves of one, when a second half follows; a first half alone is no character.
    if (pos + 1 >= text.size() || !is_gbk_lead_byte(static_cast<unsigned char>(text[pos])) ||
        !is_digit(static_cast<unsigned char>(text[pos + 1]))) {
        return true;
    }
    std::size_t halves = 0;
    for (std::size_t at = pos; at >= 2 && is_digit(static_cast<unsigned char>(text[at - 1])) &&
                               is_gbk_lead_byte(static_cast<unsigned char>(text[at - 2])) &&
                               lead_run_before(text, at - 1) % 2 != 0;
         at -= 2) {
        ++halves;
    }
    return halves % 2 == 0;
}

std::size_t find_text(std::string_view text, std::string_view pattern, std::size_t from) {
    if (from > text.size()) {
        return std::string_view::npos;
    }
    if (pattern.empty()) {
        return from;
    }
    for (std::size_t at = text.find(pattern, from); at != std::string_view::npos;
         at = text.find(pattern, at + 1)) {
        if (is_char_start(text, at)) {
            return at;
        }
    }
    return std::string_view::npos;
}

std::size_t find_text_folded(std::string_view text, std::string_view pattern, std::size_t from) {
    if (from > text.size()) {
        return std::string_view::npos;
    }
    if (pattern.empty()) {
        return from;
    }
    if (pattern.size() > text.size()) {
        return std::string_view::npos;
    }
    const unsigned char first = fold(static_cast<unsigned char>(pattern[0]));
    const std::size_t last = text.size() - pattern.size();
    const bool first_is_letter = first >= 'a' && first <= 'z';
    for (std::size_t at = from; at <= last; ++at) {
        if (!first_is_letter) {
            // No case to fold on the first byte: let memchr jump to the candidates.
            const void* hit = std::memchr(text.data() + at, pattern[0], last - at + 1);
            if (hit == nullptr) {
                break;
            }
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        } else if (fold(static_cast<unsigned char>(text[at])) != first) {
            continue;
        }
        if (same_folded(text.data() + at, pattern) && is_char_start(text, at)) {
            return at;
        }
    }
    return std::string_view::npos;
}

bool contains(std::string_view text, std::string_view pattern) {
    return find_text(text, pattern) != std::string_view::npos;
}

std::string replace_all(std::string_view text, std::string_view pattern,
                        std::string_view replacement) {
    return replace_with(text, pattern, replacement,
                        [](std::string_view t, std::string_view p, std::size_t from) {
                            return find_text(t, p, from);
                        });
}

std::string replace_all_folded(std::string_view text, std::string_view pattern,
                               std::string_view replacement) {
    return replace_with(text, pattern, replacement,
                        [](std::string_view t, std::string_view p, std::size_t from) {
                            return find_text_folded(t, p, from);
                        });
}

std::string fold_case(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(fold(static_cast<unsigned char>(c))); });
    return out;
}

bool equals_folded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && same_folded(a.data(), b);
}

}  // namespace picmove::base
