#pragma once

// The service's listening socket, with a backlog that holds a burst of start-ups.

#include <string>

namespace picmove::service {

// A non-blocking socket bound to host:port (port 0: a free port) and listening with room for
// backlog waiting connections, or -1 when the address cannot be bound.
int listening_socket(const std::string& host, int port, int backlog);

// The port a bound socket listens on.
int bound_port(int sock);

}  // namespace picmove::service
