/*
 * Copies the text piece by piece, swapping each match whose next byte cannot continue an address.
 */
#include "engine/whole_address.h"

#include <cstring>

#include "text/gbk_search.h"

namespace picmove::engine {

bool continues_address(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    // Zero is excluded first because strchr would find the string's own terminator.
    return c != '\0' && std::strchr("-._~%/?#&=+:@!$,*[]", c) != nullptr;
}

std::string replace_whole_address(std::string_view text, std::string_view pattern,
                                  std::string_view replacement) {
    if (pattern.empty()) {
        return std::string(text);
    }
    std::string out;
    std::size_t done = 0;
    std::size_t at = text::find_text(text, pattern, 0);
    while (at != std::string_view::npos) {
        const std::size_t end = at + pattern.size();
        if (end < text.size() && continues_address(static_cast<unsigned char>(text[end]))) {
            // The search resumes one byte on while done stays put, so the skipped text is copied
            // with the next piece.
            at = text::find_text(text, pattern, at + 1);
            continue;
        }
        out.append(text.substr(done, at - done));
        out.append(replacement);
        done = end;
        at = text::find_text(text, pattern, end);
    }
    // A replacement always moves done past zero, as the pattern is not empty.
    if (done == 0) {
        return std::string(text);
    }
    out.append(text.substr(done));
    return out;
}

}  // namespace picmove::engine
