#pragma once

// Why a rule cannot be used, in the seller's words (UTF-8), for the log line that skips it:
// PCRE2's error texts are English.

#include <cstddef>
#include <string>

namespace picmove::package {

// A PCRE2 error code, from compiling or from matching; a code without words of its own gives
// its number.
std::string rule_error_words(int code);

// The words with the place in the rule (a byte offset from 0) where the fault stands.
std::string with_rule_place(const std::string& words, std::size_t offset);

}  // namespace picmove::package
