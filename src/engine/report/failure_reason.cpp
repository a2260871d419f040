#include "engine/report/failure_reason.h"

#include "base/text/encoding.h"

namespace picmove::engine {
namespace {

constexpr std::size_t kLongestDetail = 200;

}  // namespace

std::string reason_words(const FailureReason& reason) {
    const std::string& detail = reason.detail;
    switch (reason.kind) {
        case FailureKind::no_answer:
            return "没有得到答复（" + detail + "）";
        case FailureKind::unusable_answer:
            return "答复无法使用（" + detail + "）";
        case FailureKind::certificate_refused:
            return "对方的证书不被信任（" + detail + "）";
        case FailureKind::http_status:
            return "服务器答复 HTTP " + detail;
        case FailureKind::upload_refused:
            return "图片空间拒绝了上传：" + detail;
        case FailureKind::no_address:
            return "图片空间的答复里没有图片地址" + (detail.empty() ? "" : "（" + detail + "）");
        case FailureKind::address_refused:
            return "图片空间答复的图片地址不能写入数据包：" + detail;
        case FailureKind::login_not_accepted:
            return "图片空间不再接受这次登录，请重新登录";
        case FailureKind::host_not_found:
            return "找不到图片所在的主机（" + detail + "）";
        case FailureKind::too_slow:
            return "图片传得太慢（" + detail + "）";
        case FailureKind::too_large:
            return "图片太大（" + detail + "）";
        case FailureKind::not_a_picture:
            return "得到的不是图片：" + detail;
        case FailureKind::cut_short:
            return "图片不完整";
        case FailureKind::local_file:
            return "本地图片文件无法读取（" + detail + "）";
        case FailureKind::not_stored:
            return "图片无法保存到 " + detail;
        case FailureKind::address_not_in_package:
            return "在数据包中找不到原地址";
        case FailureKind::protected_picture:
            return "图片有保护";
        case FailureKind::protection_not_checked:
            return "未能检查保护" + (detail.empty() ? "" : "（" + detail + "）");
    }
    return detail;
}

FailureReason unanswered_reason(const net::HttpReply& reply) {
    switch (reply.failure) {
        case net::ReplyFailure::certificate:
            return {FailureKind::certificate_refused, reply.error};
        case net::ReplyFailure::bad_answer:
            return {FailureKind::unusable_answer, reply.error};
        default:
            return {FailureKind::no_answer, reply.error};
    }
}

std::string shown_detail(std::string_view outside_text) {
    std::string shown =
        base::is_utf8(outside_text) ? std::string(outside_text) : base::gbk_to_utf8(outside_text);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = ' ';
        }
    }
    if (shown.size() > kLongestDetail) {
        // Cut at a character's start, so the line stays valid UTF-8.
        std::size_t cut = kLongestDetail;
        while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        shown = shown.substr(0, cut) + "…";
    }
    return shown;
}

}  // namespace picmove::engine
