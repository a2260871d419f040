#pragma once

// One extraction rule, or one pattern of the clean-up passes, compiled for matching over a package
// text.
//
// Both were written as Perl patterns read ignoring letter case (ASCII letters only), with "."
// matching line breaks and "^", "$" and "\Z" at line ends (rule_pattern.h). The text is GBK
// bytes, matched byte by byte with no UTF check.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace picmove::package {

class RuleMatcher {
  public:
    // Fails with the compiler's reason when the pattern is not a valid rule, or with the
    // construct that cannot keep its old meaning.
    static Result<RuleMatcher> compile(std::string_view rule);

    RuleMatcher(RuleMatcher&&) noexcept;
    RuleMatcher& operator=(RuleMatcher&&) noexcept;
    ~RuleMatcher();

    // Hands sub-match 1 of every non-overlapping match, left to right, to found, which returns
    // false to end the search early. A match in which sub-match 1 took no part hands an empty
    // text. Fails when the matching gives up (too much backtracking) part of the way: the
    // candidates handed until then are not the rule's whole result.
    Result<void> for_each_candidate(std::string_view text,
                                    const std::function<bool(std::string_view)>& found) const;

    // Replaces every non-overlapping match in text, left to right, by format, in PCRE2's extended
    // replacement syntax ("$1", "${1:+set:unset}", "\n", "$$" for a dollar sign); the text
    // between matches stays as it is. Fails when the matching gives up, leaving text as it was.
    Result<void> replace_all(std::string& text, std::string_view format) const;

  private:
    struct Compiled;
    explicit RuleMatcher(std::unique_ptr<Compiled> compiled);

    std::unique_ptr<Compiled> compiled_;
};

}  // namespace picmove::package
