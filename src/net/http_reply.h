#pragma once

#include <optional>
#include <string>

namespace picmove::net {

// Why a request did not complete, in the kinds a seller acts on differently.
enum class ReplyFailure {
    none,
    cancelled,       // the run was stopped
    certificate,     // the peer's certificate was refused
    host_not_found,  // the name did not resolve
    no_connection,   // refused, reset or cut off
    timed_out,       // no answer within the time limit
    too_slow,        // below the low-speed limit for too long
    too_large,       // the body passed the size limit
    // An answer that says two things of itself: lengths that disagree, or a body encoded though
    // the request asked for none, whose bytes are not what was asked for.
    bad_answer,
    other,
};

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
    ReplyFailure failure = ReplyFailure::none;
    // Where the answer came from after the redirects were followed; empty without an answer.
    std::string final_address;
};

}  // namespace picmove::net
