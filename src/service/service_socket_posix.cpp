#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "service/service_socket.h"

namespace picmove::service {

namespace {

int descriptor(SocketHandle sock) {
    return static_cast<int>(sock);
}

}  // namespace

SocketHandle listening_socket(const std::string& host, int port, int backlog) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return kNoSocket;
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
    for (const addrinfo* address = found; address; address = address->ai_next) {
        // Non-blocking: each of the service's threads accepts from it, and a thread that lost
        // the race for a connection must not wait for the next one.
        const int sock =
            ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                     address->ai_protocol);
        if (sock < 0) {
            continue;
        }
        // Not SO_REUSEPORT: a second service on a port that is taken must be told so.
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        if (::bind(sock, address->ai_addr, address->ai_addrlen) == 0 &&
            ::listen(sock, backlog) == 0) {
            return static_cast<SocketHandle>(sock);
        }
        ::close(sock);
    }
    return kNoSocket;
}

int bound_port(SocketHandle sock) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    char service[NI_MAXSERV] = {};
    if (getsockname(descriptor(sock), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, nullptr, 0, service,
                    sizeof(service), NI_NUMERICSERV) != 0) {
        return 0;
    }
    return std::atoi(service);
}

void close_socket(SocketHandle sock) {
    ::close(descriptor(sock));
}

SocketPeer peer_of(SocketHandle sock) {
    static_assert(sizeof(sockaddr_storage) <= sizeof(SocketPeer::bytes));
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    SocketPeer peer;
    if (getpeername(descriptor(sock), reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        std::memcpy(peer.bytes.data(), &address, length);
        peer.length = length;
    }
    return peer;
}

void shut_down_socket(SocketHandle sock) {
    ::shutdown(descriptor(sock), SHUT_RDWR);
}

std::string numeric_host(const sockaddr* address) {
    char host[NI_MAXHOST] = {};
    if (address == nullptr ||
        getnameinfo(address,
                    address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in),
                    host, sizeof(host), nullptr, 0, NI_NUMERICHOST) != 0) {
        return "-";
    }
    return host;
}

}  // namespace picmove::service
