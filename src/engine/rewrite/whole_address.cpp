/*
 * Maps a row's marker to the rule that ends its address, and replaces the occurrences of a pattern
 * that end by that rule.
 */
#include "engine/rewrite/whole_address.h"

#include "base/text/gbk_search.h"

namespace picmove::engine {

AddressEnd address_end_of(char row_marker) {
    switch (row_marker) {
        case '(':
            return AddressEnd::url;
        case '#':
            return AddressEnd::picture_entry;
        default:
            return AddressEnd::src;
    }
}

std::string replace_whole_address(std::string_view text, std::string_view pattern,
                                  std::string_view replacement, AddressEnd end) {
    if (pattern.empty()) {
        return std::string(text);
    }
    std::string out;
    std::size_t done = 0;
    std::size_t at = base::find_text(text, pattern, 0);
    while (at != std::string_view::npos) {
        const std::size_t after = at + pattern.size();
        if (after < text.size() &&
            continues_address(static_cast<unsigned char>(text[after]), end)) {
            // The search resumes one byte on, not behind the pattern, as a whole occurrence may
            // overlap the rejected one: in "aaa", "aa" fails at 0 but stands whole at 1.
            at = base::find_text(text, pattern, at + 1);
            continue;
        }
        out.append(text.substr(done, at - done));
        out.append(replacement);
        done = after;
        at = base::find_text(text, pattern, after);
    }
    // The pattern is not empty, so done is above 0 once anything has been replaced.
    if (done == 0) {
        return std::string(text);
    }
    out.append(text.substr(done));
    return out;
}

}  // namespace picmove::engine
