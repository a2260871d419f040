#pragma once

// A table of error codes and their words for the seller, as the codes of the system, libcurl and
// PCRE2 are said.

#include <span>

namespace picmove::base {

struct CodeWords {
    int code;
    const char* words;  // UTF-8
};

// The words of code, or nullptr when the table has none.
inline const char* words_of(std::span<const CodeWords> table, int code) {
    for (const CodeWords& entry : table) {
        if (entry.code == code) {
            return entry.words;
        }
    }
    return nullptr;
}

}  // namespace picmove::base
