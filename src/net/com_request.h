#pragma once

// The COM-path request: the fetch that the picture downloader tries first and that carries the
// calls to the rule service. It presents itself as WinHTTP's request object did, with a time
// limit for each phase (connecting, then every wait for bytes to move) rather than for the
// whole exchange, and never touches the cookie store.

#include <atomic>
#include <string>

#include "net/http_reply.h"

namespace picmove::net {

class Network;

struct ComRequestArgs {
    std::string address;  // http or https
    std::string method;   // sent as written; empty: GET
    std::string body_text;
    std::string cookie_text;  // sent in a Cookie line when not empty
    std::string proxy;        // host:port, for http and https
    int timeout_seconds = 0;  // for each phase; 0 or less: 15
    int whole_seconds = 0;    // for the whole exchange as well; 0 or less: the network's alone
    std::string proxy_user;   // only with a proxy, given when the proxy asks
    std::string proxy_password;
    std::string referrer;  // empty: the address
    const std::atomic<bool>* stop = nullptr;
};

// The reply's cookies are the strict collection of the answer's headers.
HttpReply com_request(Network& network, const ComRequestArgs& args);

}  // namespace picmove::net
