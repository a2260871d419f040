#pragma once

// The one exchange that all three request paths end in: libcurl on the calling thread, driven
// in small steps so that a stop flag or a stalled connection ends it within a fraction of a
// second.

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_reply.h"

namespace picmove::net {

class Network;

struct TransferSpec {
    std::string url;
    std::string method = "GET";  // sent unchanged in the request line
    bool send_body = false;      // a body (maybe empty) with its Content-Length
    std::string_view body;
    // HEAD: no answer body to wait for, and no body sent either: a HEAD with a body would
    // leave the body unread on a kept-alive connection.
    bool no_answer_body = false;
    std::vector<std::string> header_lines;
    std::string user_agent;
    std::string cookie;  // one more Cookie line, after the stored ones when the store is used
    bool use_cookie_store = false;
    bool follow_redirects = true;
    std::string proxy;  // empty: a direct connection, whatever the environment says
    std::string proxy_user;
    std::string proxy_password;
    std::string user;
    std::string password;
    std::chrono::milliseconds total_limit{0};    // 0: none
    std::chrono::milliseconds connect_limit{0};  // 0: none
    std::chrono::milliseconds stall_limit{0};    // no byte moving for this long, once connected
    const std::atomic<bool>* stop = nullptr;
};

struct TransferResult {
    bool completed = false;
    long status = 0;
    std::string body;
    std::string headers;
    std::string error;
    ReplyFailure failure = ReplyFailure::none;
    std::string final_address;
};

TransferResult run_transfer(Network& network, const TransferSpec& spec);

// The reply of a transfer, before its cookies are collected: status, body and headers only when
// the transfer completed.
HttpReply reply_of(TransferResult result);

// Header text cut at "\r\n" into the lines libcurl sends; a line that ends in ":" goes out as
// it stands instead of removing the header.
std::vector<std::string> header_lines(std::string_view header_text);

}  // namespace picmove::net
