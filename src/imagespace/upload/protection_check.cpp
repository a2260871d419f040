#include "imagespace/upload/protection_check.h"

#include <utility>

#include "base/text/encoding.h"
#include "engine/report/failure_reason.h"
#include "imagespace/session/publishing_form.h"
#include "imagespace/session/session_request.h"
#include "imagespace/upload/protection_texts.h"

namespace picmove::imagespace {

ProtectionCheck::ProtectionCheck(net::Network& network, Marketplace market, Session& session)
    : network_(network), market_(std::move(market)), session_(session) {}

std::string ProtectionCheck::item_id() const {
    const std::lock_guard lock(item_mutex_);
    return item_id_;
}

std::string ProtectionCheck::obtain_item_id(const std::atomic<bool>* stop) {
    net::DirectRequestArgs args;
    args.address = publishing_form_address(market_);
    args.method = net::RequestMethod::post;
    args.body_text = base::gbk_to_utf8(
        publishing_form(market_.form_signature, form_token(session_.cookie_text())));
    args.extra_headers = publishing_headers(market_);
    args.stop = stop;
    // The lock is not held across the request: two workers may both submit the form, and
    // either id serves.
    const net::HttpReply reply = send_with_session(network_, session_, std::move(args));
    std::string found = item_id_of(reply.body);
    if (found.empty()) {
        return reply.completed
                   ? "发布表单没有给出商品编号（HTTP " + std::to_string(reply.status) + "）"
                   : "发布表单" + engine::reason_words(engine::unanswered_reason(reply));
    }
    const std::lock_guard lock(item_mutex_);
    item_id_ = std::move(found);
    return {};
}

bool ProtectionCheck::knows_pass_answers() const {
    const std::lock_guard lock(item_mutex_);
    return !pass_forms_.empty();
}

Result<ProtectionCheck::Verdict> ProtectionCheck::check(std::string_view picture_address,
                                                        const std::atomic<bool>* stop) {
    if (market_.form_signature.empty()) {
        return Failure{std::string(kNoFormSignature)};
    }
    if (item_id().empty()) {
        // Asked with an empty item id, the service's answer would say nothing of the picture.
        if (std::string why = obtain_item_id(stop); !why.empty()) {
            return Failure{std::move(why)};
        }
    }
    net::DirectRequestArgs args;
    args.address = data_service_address(market_);
    args.method = net::RequestMethod::post;
    args.body_text = check_query(item_id(), picture_address);
    args.extra_headers = publishing_headers(market_);
    args.stop = stop;
    const net::HttpReply reply = send_with_session(network_, session_, std::move(args));
    switch (verdict_of(reply, market_)) {
        case CheckVerdict::passed: {
            const std::lock_guard lock(item_mutex_);
            pass_forms_.insert(answer_form(reply.body));
            return Verdict::passed;
        }
        case CheckVerdict::without_pass: {
            const std::lock_guard lock(item_mutex_);
            if (pass_forms_.empty()) {
                return Verdict::undecided;
            }
            if (pass_forms_.count(answer_form(reply.body)) != 0) {
                return Verdict::protected_picture;
            }
            // A busy service, an error in the service's own words, an answer cut short: none of
            // them says the picture is protected.
            return Failure{std::string(kUnlikePassAnswers)};
        }
        case CheckVerdict::not_checked:
            break;
    }
    return Failure{not_checked_reason(reply, market_)};
}

}  // namespace picmove::imagespace
