#include "imagespace/upload/protection_texts.h"

#include <cctype>

#include "base/text/gbk_search.h"
#include "base/text/text_pieces.h"
#include "engine/report/failure_reason.h"
#include "engine/run/picture_bytes.h"
#include "imagespace/session/query_value.h"

namespace picmove::imagespace {
namespace {

constexpr std::string_view kFormHeaders =
    "Content-Type: application/x-www-form-urlencoded; charset=UTF-8\r\n"
    "Accept: application/json, text/javascript, */*; q=0.01\r\n";
constexpr std::string_view kAgent =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko\r\n";

}  // namespace

std::string publishing_form_address(const Marketplace& market) {
    return "https://" + market.publish_host + "/auction/publish/publish.htm";
}

std::string data_service_address(const Marketplace& market) {
    return "https://" + market.publish_host +
           "/auction/container/get_data.htm?_input_charset=utf-8&_output_charset=utf-8";
}

std::string batch_delete_address(const Marketplace& market, std::string_view file_id) {
    return "https://" + market.manager_host +
           "/redaction/redaction/json.json?cmd=json_batch_delete&file_ids=" + query_value(file_id) +
           "&_input_charset=utf-8";
}

std::string publishing_headers(const Marketplace& market) {
    return std::string(kFormHeaders) + "Accept-Language: zh-CN\r\n" + std::string(kAgent) +
           "Host: " + market.publish_host + "\r\nConnection: Keep-Alive";
}

std::string delete_headers(const Marketplace& market) {
    return std::string(kFormHeaders) + "Referer: " + manager_page_address(market) +
           "?spm=686.1000925.a1zvx.d54.FsGLd1\r\nAccept-Language: zh-CN\r\n"
           "Accept-Encoding: gzip, deflate\r\n" +
           std::string(kAgent) + "Host: " + market.manager_host + "\r\nConnection: Keep-Alive";
}

std::string item_id_of(std::string_view answer) {
    return base::text_between(answer, "itemId=", "&catId");
}

std::string check_query(std::string_view item_id, std::string_view address) {
    return "catId=50010850&module=imgProtect&itemId=" + query_value(item_id) +
           "&pos=0&pic=" + query_value(base::text_after_last(address, "/"));
}

namespace {

// The address without its query: a service may put its items in another order.
std::string_view without_query(std::string_view address) {
    return address.substr(0, address.find('?'));
}

// Empty when the reply is the data service's own answer.
std::string doubt_about(const net::HttpReply& reply, const Marketplace& market) {
    if (!reply.completed) {
        return engine::reason_words(engine::unanswered_reason(reply));
    }
    if (reply.status != 200) {
        return "数据服务答复 HTTP " + std::to_string(reply.status);
    }
    if (without_query(reply.final_address) != without_query(data_service_address(market))) {
        return "答复来自别的地址（可能已转到登录页）";
    }
    if (reply.body.empty()) {
        return "答复为空";
    }
    if (engine::is_html_page(reply.body)) {
        return "答复是网页而不是检查结果（可能是登录页或错误页）";
    }
    return {};
}

}  // namespace

CheckVerdict verdict_of(const net::HttpReply& reply, const Marketplace& market) {
    if (!doubt_about(reply, market).empty()) {
        return CheckVerdict::not_checked;
    }
    return base::contains(reply.body, "pass") ? CheckVerdict::passed : CheckVerdict::without_pass;
}

std::string answer_form(std::string_view answer) {
    const auto is_word_byte = [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.' || c == '+' || c >= 0x80;
    };
    std::string form;
    std::size_t at = 0;
    while (at < answer.size()) {
        const auto c = static_cast<unsigned char>(answer[at]);
        if (c == '"' || c == '\'') {
            std::size_t end = at + 1;
            while (end < answer.size() && answer[end] != answer[at]) {
                end += answer[end] == '\\' ? 2 : 1;
            }
            // A string cut short is not the string a whole answer would hold there.
            form += end < answer.size() ? 's' : 'c';
            at = end + 1;
        } else if (is_word_byte(c)) {
            while (at < answer.size() && is_word_byte(static_cast<unsigned char>(answer[at]))) {
                ++at;
            }
            form += 'w';
        } else {
            if (std::isspace(c) == 0) {
                form += static_cast<char>(c);
            }
            ++at;
        }
    }
    return form;
}

std::string not_checked_reason(const net::HttpReply& reply, const Marketplace& market) {
    return doubt_about(reply, market);
}

}  // namespace picmove::imagespace
