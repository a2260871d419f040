#pragma once

// The rewrites a run makes to the package text, applied together. Rewriting the whole package for
// every finished row costs a full copy per row; a run instead records its replacements and this
// applies them when the text is next needed, with exactly the result of applying them one after
// the other with replace_whole_address.

#include <string>
#include <string_view>
#include <vector>

#include "engine/rewrite/whole_address.h"

namespace picmove::engine {

// Views of texts that outlive the applying.
struct AddressReplacement {
    std::string_view pattern;      // GBK; a row text (marker and address) or an address
    std::string_view replacement;  // GBK
    AddressEnd end;                // where an occurrence of the pattern must end
};

// True when the replacements went in one pass over the text; false when the text made the one
// pass unsafe (a replacement that creates a text a later replacement looks for) and they went
// one by one. The text is the same either way.
bool apply_address_replacements(std::string& text,
                                const std::vector<AddressReplacement>& replacements);

}  // namespace picmove::engine
