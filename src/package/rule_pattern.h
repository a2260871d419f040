#pragma once

// The PCRE2 pattern that gives a rule text the meaning it was written for. The rules were written
// for an engine in whose eyes "^" and "$" hold at every line end (CR, LF, form feed, and a CR LF
// as one), never between the CR and LF of one, and "\Z" before any run of line ends that closes
// the text; PCRE2 has none of these as such, so they become lookarounds of that meaning.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace picmove::package {

struct MatcherPattern {
    std::string text;
    // For each byte of text and for its end, where it stands in the rule: PCRE2 names the place
    // of a fault in text, the seller reads it in the rule.
    std::vector<std::size_t> rule_offsets;
};

// Fails, saying which construct and where, for a rule whose old meaning PCRE2 cannot give: the
// Unicode property classes and clusters (the old engine read each GBK byte as a character of the
// system's code page, PCRE2 takes a byte for a Latin-1 character, so a lead byte passes for a
// letter), and options that turn line-wise anchors off or change how the rule is read.
Result<MatcherPattern> matcher_pattern(std::string_view rule);

}  // namespace picmove::package
