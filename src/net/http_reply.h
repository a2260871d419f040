#pragma once

#include <optional>
#include <string>

namespace picmove::net {

// What a request hands back. A request that did not complete (no answer, cancelled, timed out,
// refused certificate, cut-off body) has an empty body: half a picture is no picture.
struct HttpReply {
    bool completed = false;  // a whole answer arrived, whatever its status
    long status = 0;
    std::string body;
    std::string headers;  // the raw header block of the final answer, lines ending "\r\n"
    std::string cookies;  // the cookie text that the answer sets
    // The direct request's cookie text after the merge with the answer's cookies; set only when
    // the request was given one.
    std::optional<std::string> cookie_text;
    // Why the request did not complete, for the caller's log line. Never holds a cookie, a
    // token or an address.
    std::string error;
};

}  // namespace picmove::net
