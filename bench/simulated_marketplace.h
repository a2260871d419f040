#pragma once

// The marketplace simulator as the benchmarks that upload through picmove-cli need it: its CA in
// a file, one folder, the login the window would have left in its cookie store, and the
// SETTINGS lines that point picmove-cli at it.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "support/marketplace_simulator.h"

namespace picmove::bench {

struct SimulatedMarketplace {
    std::unique_ptr<test::MarketplaceSimulator> simulator;
    std::filesystem::path ca;
    std::filesystem::path data_home;  // for XDG_DATA_HOME: the window's data folder is below it

    // login_host= to ca_bundle=, each line ending in CR LF.
    std::string settings_lines() const;
};

// Empties dir, or makes it, and writes the CA and the cookie store in it; nothing, after a line on
// standard error, when one of them fails or the simulator cannot listen.
std::optional<SimulatedMarketplace> start_simulated_marketplace(const std::filesystem::path& dir);

}  // namespace picmove::bench
