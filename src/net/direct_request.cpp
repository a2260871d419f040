#include "net/direct_request.h"

#include "base/text/gbk_search.h"
#include "base/text/text_pieces.h"
#include "net/address.h"
#include "net/cookie_text.h"
#include "net/transfer.h"

namespace picmove::net {
namespace {

constexpr const char* kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// The request has no time limit of its own; these stand in for the limits that WinINet applied
// to every connection, so that a silent server cannot hold a caller for ever.
constexpr std::chrono::seconds kConnectLimit{60};
constexpr std::chrono::seconds kStallLimit{60};

std::string agent_of(const std::string& headers) {
    const std::size_t at = base::find_text_folded(headers, "User-Agent:");
    if (at == std::string::npos) {
        return kDefaultAgent;
    }
    const std::size_t start = at + 11;
    const std::size_t end = base::find_text(headers, "\r\n", start);
    std::string agent;
    if (end != std::string::npos) {
        agent = base::trim_spaces(std::string_view(headers).substr(start, end - start));
    }
    if (agent.empty()) {
        agent = base::trim_spaces(base::text_between(headers, ":", ""));
    }
    return agent;
}

std::string header_text(const DirectRequestArgs& args) {
    std::string headers = args.extra_headers;
    if (headers.empty()) {
        headers = "Accept: */*";
    } else if (!base::contains(headers, "Accept:")) {
        headers += "\r\nAccept: */*";
    }
    if (!base::contains(headers, "Referer:")) {
        headers += "\r\nReferer: " + args.address;
    }
    if (!base::contains(headers, "Accept-Language:")) {
        headers += "\r\nAccept-Language: zh-cn";
    }
    if (!base::contains(headers, "Content-Type:")) {
        headers += "\r\nContent-Type: application/x-www-form-urlencoded";
    }
    if (args.cookie_text && !args.cookie_text->empty()) {
        headers += "\r\nCookie: " + *args.cookie_text;
    }
    return headers;
}

const char* method_text(RequestMethod method) {
    switch (method) {
        case RequestMethod::post:
            return "POST";
        case RequestMethod::head:
            return "HEAD";
        case RequestMethod::get:
            break;
    }
    // A value cast from a number the request does not know asks for nothing beyond a GET.
    return "GET";
}

}  // namespace

HttpReply direct_request(Network& network, const DirectRequestArgs& args) {
    HttpReply reply;
    const auto parts = split_direct_address(args.address);
    if (!parts) {
        reply.error = "地址无法使用，没有发出请求";
        reply.failure = ReplyFailure::other;
    } else {
        TransferSpec spec;
        spec.url = curl_url(*parts, PathBytes::gbk);
        spec.method = method_text(args.method);
        spec.user_agent = agent_of(args.extra_headers);
        spec.header_lines = header_lines(header_text(args));
        spec.use_cookie_store = !args.cookie_text.has_value();
        spec.follow_redirects = !args.no_redirects;
        if (spec.method == "POST") {
            spec.send_body = true;
            spec.body = args.byte_body.empty() ? args.body_text : args.byte_body;
        }
        spec.no_answer_body = spec.method == "HEAD";
        spec.proxy = args.proxy;
        spec.connect_limit = kConnectLimit;
        spec.stall_limit = kStallLimit;
        spec.stop = args.stop;

        reply = reply_of(run_transfer(network, spec));
        if (reply.completed) {
            reply.headers = base::replace_all_folded(reply.headers, "Set-Cookie", "Set-Cookie");
            reply.cookies = full_collection(reply.headers);
        }
    }
    if (args.cookie_text) {
        reply.cookie_text = cookie_merge(*args.cookie_text, reply.cookies);
    }
    return reply;
}

}  // namespace picmove::net
