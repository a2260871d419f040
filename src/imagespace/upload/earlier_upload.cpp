#include "imagespace/upload/earlier_upload.h"

#include "base/text/text_pieces.h"
#include "engine/run/picture_bytes.h"
#include "net/direct_request.h"

namespace picmove::imagespace {
namespace {

// Enough for every picture signature the run knows.
constexpr const char* kFirstBytes = "Range: bytes=0-63";

}  // namespace

std::string account_of(std::string_view cookie_text, std::string_view account_cookie) {
    if (account_cookie.empty()) {
        return {};
    }
    for (const std::string& item : base::split(cookie_text, ";")) {
        const std::string pair = base::trim_spaces(item);
        if (pair.size() > account_cookie.size() && pair.starts_with(account_cookie) &&
            pair[account_cookie.size()] == '=') {
            return pair.substr(account_cookie.size() + 1);
        }
    }
    return {};
}

AddressState picture_at(net::Network& network, std::string_view address,
                        const std::atomic<bool>* stop) {
    net::DirectRequestArgs args;
    args.address = std::string(address);
    args.extra_headers = kFirstBytes;
    // The image host serves pictures to anyone: the login's cookies stay at home.
    args.cookie_text = std::string();
    args.stop = stop;
    const net::HttpReply reply = net::direct_request(network, args);
    if (!reply.completed) {
        return AddressState::unknown;
    }
    if (reply.status == 404 || reply.status == 410) {
        return AddressState::gone;
    }
    if (reply.status != 200 && reply.status != 206) {
        return AddressState::unknown;
    }
    const bool picture = engine::is_usable_picture(reply.body) &&
                         engine::picture_type_text(reply.body).find('.') == std::string::npos;
    return picture ? AddressState::serves : AddressState::gone;
}

}  // namespace picmove::imagespace
