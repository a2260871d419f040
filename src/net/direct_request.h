#pragma once

// The direct request: GET, POST or HEAD over http or https, the way the image-space calls talk
// to the marketplace. Its header text is built in a fixed order with exact-case searches, and
// the cookies that the answer sets are folded back into the caller's cookie text.

#include <atomic>
#include <optional>
#include <string>

#include "net/http_reply.h"

namespace picmove::net {

class Network;

enum class RequestMethod { get, post, head };

struct DirectRequestArgs {
    std::string address;
    RequestMethod method = RequestMethod::get;
    std::string body_text;  // the POST body when byte_body is empty; a HEAD sends no body
    // Absent: the cookie store supplies the cookies and keeps those the answer sets. Present,
    // even empty: sent in a Cookie line when not empty, the store is neither read nor written,
    // and the reply carries it merged with the answer's cookies.
    std::optional<std::string> cookie_text;
    std::string extra_headers;  // header lines separated by "\r\n", no trailing separator
    bool no_redirects = false;
    std::string byte_body;
    std::string proxy;  // host:port
    const std::atomic<bool>* stop = nullptr;
};

// The reply's headers spell every Set-Cookie exactly so; its cookies are the full collection.
HttpReply direct_request(Network& network, const DirectRequestArgs& args);

}  // namespace picmove::net
