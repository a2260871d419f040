#pragma once

// The rewrites a run makes to the package text, applied together. Rewriting the whole package for
// every finished row costs a full copy per row; a run instead records its replacements and this
// applies them when the text is next needed, with exactly the result of applying them one after
// the other with replace_whole_address.

#include <string>
#include <string_view>

#include "engine/rewrite/replacement_list.h"
#include "engine/rewrite/whole_address.h"

namespace picmove::engine {

// True when the replacements went in one pass over the text; false when the text made the one
// pass unsafe (a replacement that creates a text a later replacement looks for) and they went
// one by one. The text is the same either way.
// Patterns that the list keeps as places stand in text as it is given.
bool apply_address_replacements(std::string& text, const ReplacementList& replacements);

}  // namespace picmove::engine
