#pragma once

// Replacing an address only where it stands whole: an occurrence counts when it ends the text or
// the byte after it cannot continue an address. Which bytes continue one is what the rule that
// listed the row says, so the rewrite ends an address exactly where listing ended it: "x.jpg"
// leaves "x.jpg_400x400.jpg", "x.jpg;y.jpg" and "x.jpg" followed by Chinese text alone, while
// quotes, "<", ">", spaces and line ends still close an address.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace picmove::engine {

// The byte classes with which the extraction rules end an address.
enum class AddressEnd : std::uint8_t {
    src,            // [^"'\s<>]: pictures in attributes, img elements and quoted CSS url('...')
    url,            // [^"'\s<>()]: pictures of bare CSS url(...)
    picture_entry,  // [^;"\s]: picture-column entries
};

// A row's marker tells how the rule that listed it ended the address: "(" only the bare url()
// form gives, "#" only the picture-column rule, and every rule that gives another marker (a quote,
// "=", ">") ends an address at the same bytes.
AddressEnd address_end_of(char row_marker);

namespace detail {
// What \s stands for in the rules, which are matched byte by byte.
constexpr bool is_rule_space(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
constexpr bool continues(unsigned char c, AddressEnd end) {
    if (is_rule_space(c) || c == '"') {
        return false;
    }
    switch (end) {
        case AddressEnd::src:
            return c != '\'' && c != '<' && c != '>';
        case AddressEnd::url:
            return c != '\'' && c != '<' && c != '>' && c != '(' && c != ')';
        case AddressEnd::picture_entry:
            return c != ';';
    }
    return false;
}
// Asked for every byte of every address of a package: a table, not a chain of tests.
inline constexpr auto kContinues = [] {
    std::array<std::array<bool, 256>, 3> table{};
    for (const AddressEnd end : {AddressEnd::src, AddressEnd::url, AddressEnd::picture_entry}) {
        for (int c = 0; c < 256; ++c) {
            table[static_cast<std::size_t>(end)][static_cast<std::size_t>(c)] =
                continues(static_cast<unsigned char>(c), end);
        }
    }
    return table;
}();
}  // namespace detail

inline bool continues_address(unsigned char c, AddressEnd end) {
    return detail::kContinues[static_cast<std::size_t>(end)][c];
}

// Every whole occurrence of pattern, left to right, replaced; a match never starts on the second
// byte of a GBK character and replaced text is never searched again. An empty pattern changes
// nothing.
std::string replace_whole_address(std::string_view text, std::string_view pattern,
                                  std::string_view replacement, AddressEnd end);

}  // namespace picmove::engine
