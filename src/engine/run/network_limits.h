#pragma once

// The network a run downloads through, as the SETTINGS of the options file limit it: the CA
// bundle and the picture limits; cookies in memory until a cookie store is given.

#include "config/settings.h"
#include "net/network.h"

namespace picmove::engine {

net::NetworkSettings network_settings(const config::Settings& settings);

}  // namespace picmove::engine
