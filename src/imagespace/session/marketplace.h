#pragma once

// Where the image-space client finds the marketplace: its hosts (each may carry a port, so that
// tests can point them at local servers) and the fixed signature of the publishing form.

#include <string>

#include "config/settings.h"

namespace picmove::imagespace {

struct Marketplace {
    std::string login_host;
    std::string manager_host;
    std::string upload_host;
    std::string publish_host;
    std::string form_signature;
};

Marketplace marketplace_of(const config::Settings& settings);

// The image-space manager page: the seller's folders, and where the login sends the browser on.
std::string manager_page_address(const Marketplace& market);

// The login page, which sends the browser on to the manager page once the seller is in.
std::string login_page_address(const Marketplace& market);

}  // namespace picmove::imagespace
