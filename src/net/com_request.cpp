#include "net/com_request.h"

#include "base/text/gbk_search.h"
#include "net/address.h"
#include "net/cookie_text.h"
#include "net/transfer.h"

namespace picmove::net {
namespace {

constexpr const char* kAgent = "Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";
constexpr const char* kAccept =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
constexpr int kDefaultTimeoutSeconds = 15;

}  // namespace

HttpReply com_request(Network& network, const ComRequestArgs& args) {
    HttpReply reply;
    const auto parts = split_direct_address(args.address);
    if (!parts) {
        reply.error = "地址无法使用，没有发出请求";
        return reply;
    }
    TransferSpec spec;
    spec.url = curl_url(*parts, PathBytes::utf8);
    spec.method = args.method.empty() ? std::string("GET") : args.method;
    spec.user_agent = kAgent;
    spec.header_lines = {
        "Referer: " + (args.referrer.empty() ? args.address : args.referrer),
        std::string("Accept: ") + kAccept,
        "Accept-Language: zh-cn",
        "Content-Type: application/x-www-form-urlencoded",
    };
    if (!args.cookie_text.empty()) {
        spec.header_lines.push_back("Cookie: " + args.cookie_text);
    }
    spec.no_answer_body = base::equals_folded(spec.method, "HEAD");
    if (!spec.no_answer_body &&
        (!args.body_text.empty() || base::equals_folded(spec.method, "POST"))) {
        spec.send_body = true;
        spec.body = args.body_text;
    }
    spec.proxy = args.proxy;
    spec.proxy_user = args.proxy_user;
    spec.proxy_password = args.proxy_password;
    const int seconds = args.timeout_seconds > 0 ? args.timeout_seconds : kDefaultTimeoutSeconds;
    spec.connect_limit = std::chrono::seconds(seconds);
    spec.stall_limit = std::chrono::seconds(seconds);
    if (args.whole_seconds > 0) {
        spec.total_limit = std::chrono::seconds(args.whole_seconds);
    }
    spec.stop = args.stop;

    reply = reply_of(run_transfer(network, spec));
    if (reply.completed) {
        reply.cookies = strict_collection(reply.headers, "Set-Cookie");
    }
    return reply;
}

}  // namespace picmove::net
