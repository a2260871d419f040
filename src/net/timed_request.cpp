#include "net/timed_request.h"

#include "base/text/gbk_search.h"
#include "base/text/text_pieces.h"
#include "net/address.h"
#include "net/cookie_text.h"
#include "net/transfer.h"

namespace picmove::net {
namespace {

constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
constexpr int kDefaultTimeoutSeconds = 90;

bool holds_more_than_spaces(const std::string& text) {
    return !base::replace_all(base::replace_all(text, " ", ""), "\xA1\xA1", "").empty();
}

bool lacks(const std::string& headers, std::string_view name) {
    return base::find_text_folded(headers, name) == std::string::npos;
}

}  // namespace

HttpReply timed_request(Network& network, const TimedRequestArgs& args) {
    HttpReply reply;
    const auto parts = split_timed_address(args.address);
    if (!parts) {
        reply.error = "地址无法使用，没有发出请求";
        return reply;
    }
    TransferSpec spec;
    spec.method = args.method.empty() ? std::string("GET") : args.method;
    const bool post = base::equals_folded(spec.method, "POST");
    if (!post && !base::equals_folded(spec.method, "GET")) {
        reply.error = "请求方法不受支持，没有发出请求";
        return reply;
    }
    spec.url = curl_url(*parts, PathBytes::gbk);
    spec.user_agent = kAgent;

    const bool sends_cookie = !base::trim_spaces(args.cookie_text).empty();
    if (sends_cookie) {
        spec.cookie = args.cookie_text;
    }
    spec.use_cookie_store = !sends_cookie || args.store_cookies;

    std::string headers = args.extra_headers;
    if (lacks(headers, "Accept: ")) {
        headers += kAcceptLine;
    }
    if (lacks(headers, "Referer: ")) {
        headers += "Referer: " + args.address + "\r\n";
    }
    if (lacks(headers, "Accept-Language: ")) {
        headers += "Accept-Language: zh-cn\r\n";
    }
    if (post && !args.body_text.empty()) {
        if (lacks(headers, "Content-Type: ")) {
            headers += "Content-Type: application/x-www-form-urlencoded\r\n";
        }
        headers += "Content-Length: " + std::to_string(args.body_text.size()) + "\r\n";
    }
    spec.header_lines = header_lines(headers);
    if (post) {
        // An empty POST still says "Content-Length: 0", as WinINet's did: servers refuse a POST
        // without a length. It gets no Content-Type of libcurl's making.
        spec.send_body = true;
        spec.body = args.body_text;
        spec.header_lines.push_back("Content-Type:");
    }

    if (holds_more_than_spaces(args.proxy)) {
        spec.proxy = args.proxy;
    }
    if (holds_more_than_spaces(args.user_name)) {
        spec.user = args.user_name;
        if (holds_more_than_spaces(args.password)) {
            spec.password = args.password;
        }
    }
    const int seconds = args.timeout_seconds > 0 ? args.timeout_seconds : kDefaultTimeoutSeconds;
    spec.total_limit = std::chrono::seconds(seconds);
    spec.stop = args.stop;

    reply = reply_of(run_transfer(network, spec));
    if (reply.completed) {
        reply.cookies = strict_collection(reply.headers, "Set-Cookie:");
    }
    return reply;
}

}  // namespace picmove::net
