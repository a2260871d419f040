#pragma once

// The timed request: one GET or POST with a time limit on the whole exchange, presenting itself
// as an old desktop browser. The picture downloader's second way to a picture.

#include <atomic>
#include <string>

#include "net/http_reply.h"

namespace picmove::net {

class Network;

struct TimedRequestArgs {
    std::string address;  // "http://", "https://" (any letter case) or no scheme
    std::string method;   // "GET" or "POST" in any letter case, sent as written; empty: GET
    std::string body_text;
    // Sent in a Cookie line when it holds more than spaces; the cookie store is then neither
    // read nor written, unless store_cookies is set.
    std::string cookie_text;
    std::string proxy;          // host:port of an http proxy; empty or spaces: direct
    int timeout_seconds = 0;    // for the whole exchange; 0 or less: 90
    std::string extra_headers;  // header lines, each ending "\r\n"
    std::string user_name;      // given to a server that asks for them
    std::string password;
    bool store_cookies = false;  // use the cookie store even though a cookie text is sent
    const std::atomic<bool>* stop = nullptr;
};

// The reply's cookies are the strict collection of the answer's headers.
HttpReply timed_request(Network& network, const TimedRequestArgs& args);

}  // namespace picmove::net
