#include "imagespace/session/marketplace.h"

namespace picmove::imagespace {

Marketplace marketplace_of(const config::Settings& settings) {
    return {settings.login_host, settings.manager_host, settings.upload_host, settings.publish_host,
            settings.form_signature};
}

std::string manager_page_address(const Marketplace& market) {
    return "https://" + market.manager_host + "/redaction/manager.htm";
}

std::string login_page_address(const Marketplace& market) {
    // The marketplace expects the address it sends the browser on to as it stands, not encoded.
    return "https://" + market.login_host +
           "/member/login.jhtml?style=minisimple&redirectURL=" + manager_page_address(market);
}

}  // namespace picmove::imagespace
