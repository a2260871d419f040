#pragma once

// Whether a text meant for the seller is in Chinese: it may hold no ASCII word of four letters
// or more, other than HTTP, URL and the names the seller typed (paths, addresses), which the
// caller names.

#include <initializer_list>
#include <string>
#include <string_view>

namespace picmove::test {

// The first such word, or empty when there is none.
inline std::string english_word(std::string_view text,
                                std::initializer_list<std::string_view> seller_names = {}) {
    std::string rest(text);
    for (const std::string_view name : seller_names) {
        for (std::size_t at = rest.find(name); !name.empty() && at != std::string::npos;
             at = rest.find(name, at)) {
            rest.replace(at, name.size(), " ");
        }
    }
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    std::size_t i = 0;
    while (i < rest.size()) {
        if (!letter(rest[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < rest.size() && letter(rest[end])) {
            ++end;
        }
        const std::string word = rest.substr(i, end - i);
        if (word.size() >= 4 && word != "HTTP" && word != "URL") {
            return word;
        }
        i = end;
    }
    return {};
}

}  // namespace picmove::test
