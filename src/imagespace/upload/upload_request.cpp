#include "imagespace/upload/upload_request.h"

#include "base/text/gbk_search.h"
#include "base/text/text_pieces.h"
#include "imagespace/session/query_value.h"
#include "net/address.h"

namespace picmove::imagespace {
namespace {

constexpr std::string_view kDelimiter = "-----------------------------7e137ad17047c";

}  // namespace

std::string upload_address(std::string_view upload_host, const UploadTarget& target,
                           std::string_view width) {
    // The service's path starts with two slashes, and is sent that way.
    std::string address = "https://" + std::string(upload_host) +
                          "//api/upload.api?appkey=tu&folderId=" + query_value(target.folder_id) +
                          "&watermark=" + target.watermark_flag + "&_input_charset=utf-8";
    if (width != "0") {
        address += "&compress=true&resizeWidth=" + std::string(width);
    }
    address += "&isPublic=" + target.public_flag;
    return address;
}

std::string upload_body(std::string_view picture) {
    std::string body;
    body.reserve(picture.size() + 280);
    body += "\r\n";
    body += kDelimiter;
    body += "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n\r\n";
    body += kDelimiter;
    body += "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"123.jpg\"\r\n";
    body += "Content-Type: image/jpeg\r\n\r\n";
    body += picture;
    body += "\r\n";
    body += kDelimiter;
    body += "--\r\n";
    return body;
}

std::string UploadResult::text() const {
    return file_id + "," + size + "," + address;
}

UploadResult upload_result(std::string_view answer) {
    return {base::text_between(answer, "fileId\":\"", "\",\"folderId"),
            base::text_between(answer, "size\":\"", "\",\"pix"),
            base::text_between(answer, "url\":\"", "\",\"fileName")};
}

bool usable_picture_address(std::string_view address) {
    if (!net::has_web_scheme(address)) {
        return false;
    }
    constexpr std::string_view kMarks = "-._~%/?#&=+:@!$,*[]";
    for (const char c : address) {
        const bool letter_or_digit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter_or_digit && kMarks.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

UploadVerdict upload_verdict(const net::HttpReply& reply) {
    using engine::FailureKind;
    UploadVerdict verdict;
    if (!reply.completed) {
        verdict.failure = engine::unanswered_reason(reply);
        return verdict;
    }
    verdict.values = upload_result(reply.body);
    const std::string& address = verdict.values.address;
    if (reply.status != 200) {
        verdict.failure = {FailureKind::http_status, std::to_string(reply.status)};
    } else if (address.empty()) {
        const std::string message = base::text_between(reply.body, "message\":\"", "\"");
        if (!message.empty()) {
            verdict.failure = {FailureKind::upload_refused, engine::shown_detail(message)};
        } else {
            verdict.failure = {FailureKind::no_address,
                               verdict.values.file_id.empty() ? "" : "只有文件编号"};
        }
    } else if (!usable_picture_address(address)) {
        verdict.failure = {FailureKind::address_refused, engine::shown_detail(address)};
    }
    return verdict;
}

}  // namespace picmove::imagespace
