#pragma once

// Replacing an address only where it stands whole: an occurrence counts when it ends the text or
// the byte after it cannot continue an address. So "x.jpg" leaves "x.jpg_400x400.jpg" alone while
// quotes, "<", ";", ")", spaces and line ends still close an address.

#include <string>
#include <string_view>

namespace picmove::engine {

// ASCII letters and digits and -._~%/?#&=+:@!$,*[] continue an address.
bool continues_address(unsigned char c);

// Every whole occurrence of pattern, left to right, replaced; a match never starts on the second
// byte of a GBK character and replaced text is never searched again. An empty pattern changes
// nothing.
std::string replace_whole_address(std::string_view text, std::string_view pattern,
                                  std::string_view replacement);

}  // namespace picmove::engine
