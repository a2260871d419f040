#include "net/transfer_failure.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/text/code_words.h"

namespace picmove::net {
namespace {

constexpr base::CodeWords kCurlWords[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, "协议不受支持"},
    {CURLE_FAILED_INIT, "网络功能无法启动"},
    {CURLE_URL_MALFORMAT, "地址的写法有误"},
    {CURLE_NOT_BUILT_IN, "本机的网络库缺少这项功能"},
    {CURLE_COULDNT_RESOLVE_PROXY, "找不到代理服务器"},
    {CURLE_COULDNT_RESOLVE_HOST, "主机名无法解析"},
    {CURLE_COULDNT_CONNECT, "连不上服务器"},
    {CURLE_WEIRD_SERVER_REPLY, "服务器的答复无法识别"},
    {CURLE_REMOTE_ACCESS_DENIED, "服务器拒绝访问"},
    {CURLE_HTTP2, "HTTP/2 出错"},
    {CURLE_PARTIAL_FILE, "答复没有传完，连接就断了"},
    {CURLE_HTTP_RETURNED_ERROR, "服务器答复了错误"},
    {CURLE_WRITE_ERROR, "答复无法接收"},
    {CURLE_READ_ERROR, "要发送的内容无法读取"},
    {CURLE_OUT_OF_MEMORY, "内存不足"},
    {CURLE_OPERATION_TIMEDOUT, "超时"},
    {CURLE_HTTP_POST_ERROR, "请求内容无法发送"},
    {CURLE_SSL_CONNECT_ERROR, "加密连接无法建立"},
    {CURLE_BAD_FUNCTION_ARGUMENT, "网络库的参数有误"},
    {CURLE_INTERFACE_FAILED, "指定的网络接口无法使用"},
    {CURLE_TOO_MANY_REDIRECTS, "转向次数太多"},
    {CURLE_GOT_NOTHING, "服务器没有答复就断开了连接"},
    {CURLE_SEND_ERROR, "发送请求时连接断了"},
    {CURLE_RECV_ERROR, "接收答复时连接断了"},
    {CURLE_SSL_CERTPROBLEM, "本机的证书有问题"},
    {CURLE_SSL_CIPHER, "加密方式不被接受"},
    {CURLE_PEER_FAILED_VERIFICATION, "对方的证书无法验证"},
    {CURLE_BAD_CONTENT_ENCODING, "答复的压缩编码无法解开"},
    {CURLE_FILESIZE_EXCEEDED, "答复太大"},
    {CURLE_USE_SSL_FAILED, "无法使用加密连接"},
    {CURLE_SEND_FAIL_REWIND, "请求内容无法重新发送"},
    {CURLE_LOGIN_DENIED, "用户名或密码不被接受"},
    {CURLE_SSL_CACERT_BADFILE, "证书文件无法读取"},
    {CURLE_SSL_SHUTDOWN_FAILED, "加密连接无法正常关闭"},
    {CURLE_SSL_CRL_BADFILE, "证书吊销列表无法读取"},
    {CURLE_SSL_ISSUER_ERROR, "证书的签发者不符"},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, "对方的公钥与指定的不符"},
    {CURLE_SSL_INVALIDCERTSTATUS, "对方证书的状态无效"},
    {CURLE_HTTP2_STREAM, "HTTP/2 数据流出错"},
    {CURLE_AUTH_ERROR, "身份验证失败"},
    {CURLE_HTTP3, "HTTP/3 出错"},
    {CURLE_PROXY, "代理服务器出错"},
    {CURLE_SSL_CLIENTCERT, "对方要求本机出示证书"},
    {CURLE_UNRECOVERABLE_POLL, "等待网络时出错"},
};

ReplyFailure kind_of(CURLcode code) {
    switch (code) {
        case CURLE_ABORTED_BY_CALLBACK:
            return ReplyFailure::cancelled;
        case CURLE_FILESIZE_EXCEEDED:
            return ReplyFailure::too_large;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return ReplyFailure::certificate;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ReplyFailure::host_not_found;
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_SSL_CONNECT_ERROR:
            return ReplyFailure::no_connection;
        // The server answered, with something no picture can be taken from.
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_BAD_CONTENT_ENCODING:
            return ReplyFailure::bad_answer;
        case CURLE_OPERATION_TIMEDOUT:
            return ReplyFailure::timed_out;
        default:
            return ReplyFailure::other;
    }
}

std::string duration_words(std::chrono::milliseconds time) {
    if (time.count() % 1000 == 0) {
        return std::to_string(time.count() / 1000) + " 秒";
    }
    return std::to_string(time.count()) + " 毫秒";
}

// Whether an address begins with a scheme ("file:", "ftp:") other than http and https; an
// address without one stays on the scheme of the request.
bool names_another_scheme(std::string_view address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        std::isalpha(static_cast<unsigned char>(address.front())) == 0) {
        return false;
    }
    const std::string scheme(address.substr(0, colon));
    const bool is_scheme = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
    });
    return is_scheme && curl_strequal(scheme.c_str(), "http") == 0 &&
           curl_strequal(scheme.c_str(), "https") == 0;
}

}  // namespace

std::string size_words(std::uint64_t bytes) {
    constexpr std::uint64_t kKilobyte = 1024;
    constexpr std::uint64_t kMegabyte = kKilobyte * kKilobyte;
    if (bytes != 0 && bytes % kMegabyte == 0) {
        return std::to_string(bytes / kMegabyte) + " MB";
    }
    if (bytes != 0 && bytes % kKilobyte == 0) {
        return std::to_string(bytes / kKilobyte) + " KB";
    }
    return std::to_string(bytes) + " 字节";
}

std::string curl_words(CURLcode code) {
    const std::string number = "错误 " + std::to_string(static_cast<int>(code));
    const char* words = base::words_of(kCurlWords, code);
    return words ? words + ("，" + number) : number;
}

TransferFailure transfer_failure(const TransferEnd& end, const TransferLimits& limits) {
    if (end.stopped || end.code == CURLE_ABORTED_BY_CALLBACK) {
        return {ReplyFailure::cancelled, "已停止"};
    }
    switch (end.fault) {
        case AnswerFault::two_lengths:
            return {ReplyFailure::bad_answer, "给出的长度有两个，互不相同"};
        case AnswerFault::unasked_encoding:
            return {ReplyFailure::bad_answer, "内容用了没有要求的压缩编码"};
        case AnswerFault::none:
            break;
    }
    if (end.too_large || end.code == CURLE_FILESIZE_EXCEEDED) {
        return {ReplyFailure::too_large, "超过 " + size_words(limits.max_body_size)};
    }
    const bool timed_out = end.stalled || end.code == CURLE_OPERATION_TIMEDOUT;
    // Whichever limit ended it, a host that took the connection and sent nothing gave no
    // answer: it was not slow.
    if (timed_out && end.connected && !end.answered) {
        return {ReplyFailure::timed_out, "连接后一直没有数据"};
    }
    if (end.stalled) {
        return {ReplyFailure::timed_out, duration_words(limits.stall) + "没有新的数据"};
    }
    if (end.code == CURLE_OPERATION_TIMEDOUT) {
        if (!end.connected) {
            return {ReplyFailure::timed_out, "连接超时"};
        }
        if (end.message.starts_with("Operation too slow")) {
            return {ReplyFailure::too_slow, "每秒不到 " + size_words(limits.low_speed_limit) +
                                                "，持续 " + std::to_string(limits.low_speed_time) +
                                                " 秒"};
        }
        return {ReplyFailure::timed_out, duration_words(limits.whole) + "内没有收到完整的答复"};
    }
    // Only a redirect or the answer itself can bring a protocol other than the request's. A
    // libcurl built for HTTP alone, as on Windows, cannot even read an address of another scheme
    // and calls it malformed.
    if (end.status / 100 == 3 &&
        (end.code == CURLE_UNSUPPORTED_PROTOCOL ||
         (end.code == CURLE_URL_MALFORMAT && names_another_scheme(end.location)))) {
        return {ReplyFailure::bad_answer, "转向了非 HTTP 地址"};
    }
    if (end.code == CURLE_UNSUPPORTED_PROTOCOL && end.connected && end.status == 0) {
        return {ReplyFailure::bad_answer, "没有 HTTP 状态行"};
    }
    return {kind_of(end.code), curl_words(end.code)};
}

}  // namespace picmove::net
