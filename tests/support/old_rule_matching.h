#pragma once

// How the extraction rules were matched when they were written, spelt out plainly for the
// anchors, for the tests to hold the real matcher against. Only a small pattern language is
// taken: bytes (escaped or not), ".", "\w", "\s", "\d", the quantifiers "*", "+" and "?"
// (greedy), one capturing group, "^", "$", "\A", "\z" and "\Z". Letter case of ASCII letters is
// ignored and "." takes line ends, as in every rule.
//
// A line end is a CR, a LF or a form feed, and a CR LF is one line end: "^" holds at the text's
// start and after a line end, "$" before one and at the text's end, neither between the CR and
// LF of a CR LF; "\Z" holds where only line ends follow, however many.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace picmove::testing {

// Sub-match 1 of every non-overlapping match, left to right; after an empty match the next one
// may begin at the same place but not be empty there. Nothing for a pattern outside the
// language.
std::optional<std::vector<std::string>> old_rule_candidates(std::string_view pattern,
                                                            std::string_view text);

}  // namespace picmove::testing
