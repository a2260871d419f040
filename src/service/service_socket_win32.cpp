#include <winsock2.h>
// After winsock2.h, which it needs.
#include <ws2tcpip.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "service/service_socket.h"

namespace picmove::service {
namespace {

SOCKET socket_of(SocketHandle sock) {
    return static_cast<SOCKET>(sock);
}

// Winsock serves a process only after it has asked for it once; it is never let go, as the
// service listens until the process ends.
bool winsock_started() {
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

}  // namespace

SocketHandle listening_socket(const std::string& host, int port, int backlog) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (!winsock_started() ||
        getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return kNoSocket;
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
    for (const addrinfo* address = found; address; address = address->ai_next) {
        // A socket no child process inherits.
        const SOCKET sock =
            ::WSASocketW(address->ai_family, address->ai_socktype, address->ai_protocol, nullptr, 0,
                         WSA_FLAG_NO_HANDLE_INHERIT);
        if (sock == INVALID_SOCKET) {
            continue;
        }
        // Non-blocking: each of the service's threads accepts from it, and a thread that lost
        // the race for a connection must not wait for the next one. No SO_REUSEADDR: on Windows
        // it would let a second service take a port that is taken, which it must be told.
        u_long non_blocking = 1;
        if (::ioctlsocket(sock, FIONBIO, &non_blocking) == 0 &&
            ::bind(sock, address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0 &&
            ::listen(sock, backlog) == 0) {
            return static_cast<SocketHandle>(sock);
        }
        ::closesocket(sock);
    }
    return kNoSocket;
}

int bound_port(SocketHandle sock) {
    sockaddr_storage address{};
    int length = sizeof(address);
    char service[NI_MAXSERV] = {};
    if (getsockname(socket_of(sock), reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, nullptr, 0, service,
                    sizeof(service), NI_NUMERICSERV) != 0) {
        return 0;
    }
    return std::atoi(service);
}

void close_socket(SocketHandle sock) {
    ::closesocket(socket_of(sock));
}

SocketPeer peer_of(SocketHandle sock) {
    static_assert(sizeof(sockaddr_storage) <= sizeof(SocketPeer::bytes));
    sockaddr_storage address{};
    int length = sizeof(address);
    SocketPeer peer;
    if (getpeername(socket_of(sock), reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        std::memcpy(peer.bytes.data(), &address, static_cast<std::size_t>(length));
        peer.length = static_cast<std::size_t>(length);
    }
    return peer;
}

void shut_down_socket(SocketHandle sock) {
    ::shutdown(socket_of(sock), SD_BOTH);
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
