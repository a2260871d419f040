#pragma once

// Why a transfer ended without a whole answer: the kind a caller acts on and the words a seller
// reads (UTF-8). libcurl's own error texts are English and can name the host; these say what
// happened, the limit that ended it, and libcurl's code as a number where only the code tells.

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/http_reply.h"

namespace picmove::net {

// What the answer said of itself that leaves its body in doubt.
enum class AnswerFault {
    none,
    two_lengths,       // Content-Length headers that disagree
    unasked_encoding,  // a Content-Encoding the request did not ask for
};

// What a transfer saw before it ended.
struct TransferEnd {
    CURLcode code = CURLE_OK;
    std::string_view message;  // libcurl's error buffer
    bool stopped = false;      // the stop flag ended it
    bool stalled = false;      // no byte moved for the stall limit, once connected
    bool too_large = false;    // the body outgrew the largest answer
    AnswerFault fault = AnswerFault::none;
    bool connected = false;
    bool answered = false;      // a byte of the answer arrived
    long status = 0;            // of the last status line; 0 before one
    std::string_view location;  // the Location header of the last answer, if it had one
};

// The limits that can end a transfer, as the words name them.
struct TransferLimits {
    std::uint64_t max_body_size = 0;  // bytes; 0: none
    std::uint64_t low_speed_limit = 0;
    std::uint64_t low_speed_time = 0;
    std::chrono::milliseconds whole{0};
    std::chrono::milliseconds stall{0};
};

struct TransferFailure {
    ReplyFailure kind = ReplyFailure::other;
    std::string words;
};

TransferFailure transfer_failure(const TransferEnd& end, const TransferLimits& limits);

// libcurl's code in words with its number ("连不上服务器，错误 7"); a code without words of its
// own is "错误 N".
std::string curl_words(CURLcode code);

// A size as a limit names it: "50 MB", "16 KB", "1000 字节".
std::string size_words(std::uint64_t bytes);

}  // namespace picmove::net
