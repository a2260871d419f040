#pragma once

// The service's sockets: the listening one, with a backlog that holds a burst of start-ups, and
// what the service asks of its connections' sockets. The system's socket calls live in the file of
// each system.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct sockaddr;

namespace picmove::service {

// The system's handle of a socket: a descriptor on Linux, a SOCKET on Windows, either of which it
// holds. kNoSocket is none, -1 and INVALID_SOCKET alike.
using SocketHandle = std::uintptr_t;
inline constexpr SocketHandle kNoSocket = ~SocketHandle{0};

// A non-blocking socket bound to host:port (port 0: a free port) and listening with room for
// backlog waiting connections, or kNoSocket when the address cannot be bound.
SocketHandle listening_socket(const std::string& host, int port, int backlog);

// The port a bound socket listens on.
int bound_port(SocketHandle sock);

void close_socket(SocketHandle sock);

// The address of a connected socket's peer as the system holds it, so that a socket number taken
// by a newer connection is told from the one it was; length 0 when the system does not say.
struct SocketPeer {
    std::array<unsigned char, 128> bytes{};
    std::size_t length = 0;

    bool operator==(const SocketPeer&) const = default;
};
SocketPeer peer_of(SocketHandle sock);

// Ends both directions of a connection, so that whoever serves it sees it close.
void shut_down_socket(SocketHandle sock);

// The host of a client's address as numbers ("127.0.0.1", "::1"), or "-".
std::string numeric_host(const sockaddr* address);

}  // namespace picmove::service
