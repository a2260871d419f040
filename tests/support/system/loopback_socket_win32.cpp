/*
 * Does the loopback socket work through Winsock, translating between its SOCKET handles and the
 * Socket values the tests hold. The three calls that create a socket start Winsock first; the rest
 * rely on having been given a socket from one of those. Listening reports the port to connect to,
 * and the caller closes what it gets.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>

#include "support/system/loopback_socket.h"

namespace picmove::test {
namespace {

// Winsock serves a process only between WSAStartup and WSACleanup; the tests' sockets live
// until the process ends.
void start_winsock() {
    // The static's initialiser runs once even when several threads arrive together, so later calls
    // cost nothing. A failed start is not reported here: it shows when socket() gives
    // INVALID_SOCKET.
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    static_cast<void>(started);
}

SOCKET native(Socket socket) {
    return static_cast<SOCKET>(socket);
}

// Winsock's failure value is mapped explicitly, so callers need to compare with kNoSocket alone.
Socket ours(SOCKET socket) {
    return socket == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(socket);
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A timeout (0) and SOCKET_ERROR (-1) both give false; a hang-up or error on the socket counts as
// ready.
bool ready_within(Socket socket, short events, int milliseconds) {
    WSAPOLLFD waiting{native(socket), events, 0};
    return ::WSAPoll(&waiting, 1, milliseconds) > 0;
}

// Winsock takes lengths as int. A larger size is cut to INT_MAX rather than wrapping to a negative
// number, so the caller must go by the count returned.
int clamped(std::size_t size) {
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

}  // namespace

Socket listen_on_loopback(int backlog, int& port) {
    start_winsock();
    const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // Binding to port 0 makes the system choose a free port, which getsockname reads back below;
    // port is left untouched on failure.
    sockaddr_in address = loopback(0);
    int length = sizeof address;
    if (listener == INVALID_SOCKET ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener != INVALID_SOCKET) {
            ::closesocket(listener);
        }
        return kNoSocket;
    }
    port = ntohs(address.sin_port);
    return ours(listener);
}

Socket accept_from(Socket listener) {
    return ours(::accept(native(listener), nullptr, nullptr));
}

Socket connect_to_loopback(int port) {
    start_winsock();
    const SOCKET connection = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = loopback(port);
    if (connection != INVALID_SOCKET &&
        ::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::closesocket(connection);
        return kNoSocket;
    }
    return ours(connection);
}

Socket begin_connecting_to_loopback(int port) {
    start_winsock();
    const SOCKET connection = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    const sockaddr_in address = loopback(port);
    // A non-zero argument to FIONBIO turns blocking off. That has to happen before connect, which
    // would otherwise wait for the handshake; its immediate result is ignored and writable_within
    // shows when the socket is connected.
    u_long without_waiting = 1;
    if (connection != INVALID_SOCKET) {
        ::ioctlsocket(connection, FIONBIO, &without_waiting);
        ::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    return ours(connection);
}

bool readable_within(Socket socket, int milliseconds) {
    return ready_within(socket, POLLRDNORM, milliseconds);
}

bool writable_within(Socket socket, int milliseconds) {
    return ready_within(socket, POLLWRNORM, milliseconds);
}

long receive_bytes(Socket socket, char* bytes, std::size_t size) {
    return ::recv(native(socket), bytes, clamped(size), 0);
}

long send_bytes(Socket socket, const char* bytes, std::size_t size) {
    return ::send(native(socket), bytes, clamped(size), 0);
}

// The zero-timeout poll comes first because the socket may be a blocking one, where a peek with
// nothing to read would hang. Once readable, a peek of 1 means data is waiting, 0 an orderly close
// and -1 an error, and the last two count as closed.
bool peer_has_closed(Socket socket) {
    if (!readable_within(socket, 0)) {
        return false;
    }
    char byte = 0;
    return ::recv(native(socket), &byte, 1, MSG_PEEK) <= 0;
}

void shut_down(Socket socket) {
    ::shutdown(native(socket), SD_BOTH);
}

void close_socket(Socket socket) {
    ::closesocket(native(socket));
}

}  // namespace picmove::test
