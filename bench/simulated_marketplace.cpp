#include "simulated_marketplace.h"

#include <iostream>

#include "net/cookie_store.h"
#include "net/network.h"
#include "support/test_certificates.h"

namespace picmove::bench {

std::string SimulatedMarketplace::settings_lines() const {
    const std::string host = simulator->host();
    return "login_host=" + host + "\r\nmanager_host=" + host + "\r\nupload_host=" + host +
           "\r\npublish_host=" + host + "\r\nca_bundle=" + ca.string() + "\r\n";
}

std::optional<SimulatedMarketplace> start_simulated_marketplace(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SimulatedMarketplace market;
    const auto authority = test::make_test_authority("picmove bench CA");
    market.ca = dir / "ca.pem";
    if (!test::write_text_file(market.ca, authority.ca_pem)) {
        std::cerr << "cannot write " << market.ca << "\n";
        return std::nullopt;
    }
    market.simulator = test::MarketplaceSimulator::start(authority.server);
    if (!market.simulator) {
        std::cerr << "cannot start the marketplace simulator\n";
        return std::nullopt;
    }
    market.simulator->set_folders({{"宝贝图片", "11"}});
    market.data_home = dir / "data";
    std::filesystem::create_directories(market.data_home / "picmove");
    net::NetworkSettings settings;
    settings.cookie_jar = market.data_home / "picmove" / "cookies.txt";
    net::Network network(settings);
    for (const std::string& cookie : market.simulator->lasting_login()) {
        if (!network.cookie_store().add_cookie(market.simulator->url("/"), cookie)) {
            std::cerr << "cannot store the login\n";
            return std::nullopt;
        }
    }
    return market;
}

}  // namespace picmove::bench
