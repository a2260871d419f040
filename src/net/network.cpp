#include "net/network.h"

#include "net/cookie_store.h"
#include "net/curl_share.h"
#include "net/multi_pool.h"

namespace picmove::net {

Network::Network(NetworkSettings settings)
    : settings_(std::move(settings)),
      share_(std::make_unique<CurlShare>()),
      multi_pool_(std::make_unique<MultiPool>()),
      cookie_store_(std::make_unique<CookieStore>(*share_, settings_.cookie_jar,
                                                  settings_.session_cookies_from_jar)) {}

// The pooled connections close before the share that their TLS sessions live in.
Network::~Network() {
    cookie_store_.reset();
    multi_pool_.reset();
}

}  // namespace picmove::net
