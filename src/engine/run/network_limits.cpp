/*
 * Copies the CA bundle and the picture size, speed and time limits into fresh network settings;
 * what is not assigned here stays as NetworkSettings initialises it.
 */
#include "engine/run/network_limits.h"

namespace picmove::engine {

net::NetworkSettings network_settings(const config::Settings& settings) {
    net::NetworkSettings network;
    network.ca_bundle = settings.ca_bundle;
    network.max_body_size = settings.max_picture_size;
    network.low_speed_limit = settings.low_speed_limit;
    network.low_speed_time = settings.low_speed_time;
    network.max_transfer_time = settings.max_picture_time;
    return network;
}

}  // namespace picmove::engine
