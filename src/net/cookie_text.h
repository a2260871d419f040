#pragma once

// Cookie texts: "name=value" items separated by "; ", the form of a Cookie request header.
// Texts made here never end in a separator; texts read in may use any spacing.

#include <string>
#include <string_view>

namespace picmove::net {

// The cookies that the Set-Cookie lines of a raw header block set, the careful way: only when
// the block holds gate (exact case), and a cookie with an empty value or a line without ";"
// gives nothing. The timed request gates on "Set-Cookie:", the COM-path request on
// "Set-Cookie".
std::string strict_collection(std::string_view raw_headers, std::string_view gate);

// The cookies that the Set-Cookie lines set, keeping empty values and lines without ";". The
// block must already spell every "Set-Cookie" exactly so.
std::string full_collection(std::string_view raw_headers);

// Received items first, then the held items whose names the received text lacks; every space
// removed, items ending in "=deleted" dropped, byte-equal repeats kept once.
std::string cookie_merge(std::string_view held, std::string_view received);

}  // namespace picmove::net
