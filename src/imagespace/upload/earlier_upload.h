#pragma once

// What an upload remembered from an earlier run needs before its address goes into a package:
// the seller it belongs to, and whether the image space still serves the picture there.

#include <atomic>
#include <string>
#include <string_view>

namespace picmove::net {
class Network;
}

namespace picmove::imagespace {

// The value of the login cookie that names the seller (exact case); empty when the login has
// none, and then no earlier upload may be taken for this seller.
std::string account_of(std::string_view cookie_text, std::string_view account_cookie);

enum class AddressState {
    serves,   // a picture answered
    gone,     // the host says it has none there (404, 410, or what came is no picture)
    unknown,  // no answer: nothing is known
};

// Asks for the first bytes at the address, as the image host serves anyone, without the login.
AddressState picture_at(net::Network& network, std::string_view address,
                        const std::atomic<bool>* stop = nullptr);

}  // namespace picmove::imagespace
