#pragma once

// What the protection check and the deletion of an uploaded picture send and read: the
// publishing system's addresses and header blocks, the check query for one picture, the item
// id and the verdict in the answers, and the batch delete of the image space.

#include <string>
#include <string_view>

#include "imagespace/session/marketplace.h"
#include "net/http_reply.h"

namespace picmove::imagespace {

std::string publishing_form_address(const Marketplace& market);
std::string data_service_address(const Marketplace& market);
std::string batch_delete_address(const Marketplace& market, std::string_view file_id);

// The extra headers of both publishing requests, as the publishing page sends them.
std::string publishing_headers(const Marketplace& market);
// The extra headers of the batch delete, as the manager page sends them.
std::string delete_headers(const Marketplace& market);

// The item id in the publishing form's answer; empty when it has none.
std::string item_id_of(std::string_view answer);

// Asks whether the picture at address passes the image-protection module of a fixed category.
std::string check_query(std::string_view item_id, std::string_view address);

enum class CheckVerdict {
    passed,
    without_pass,  // the data service's own answer, lacking "pass"
    not_checked,   // the answer is not clearly the data service's own: nothing is known
};

// What the data service's reply says of the picture. Only a whole answer with status 200, from
// the data service itself after any redirect, that is not an HTML page (a login or error page)
// can say anything: a picture is deleted on its word alone.
CheckVerdict verdict_of(const net::HttpReply& reply, const Marketplace& market);

// The shape of an answer with its values set aside: every quoted string, number and word becomes
// one mark, white space between them goes, and the punctuation stays. {"result":"pass"} and
// {"result":"fail"} have one form; {"success":false,"message":"…"}, {}, a cut answer or a word
// each have another. Only the data service's pass answers tell what its answers look like, so
// an answer without "pass" says "protected" only in their form.
std::string answer_form(std::string_view answer);

// Why a reply that gave no verdict gave none, for the seller (UTF-8).
std::string not_checked_reason(const net::HttpReply& reply, const Marketplace& market);

}  // namespace picmove::imagespace
