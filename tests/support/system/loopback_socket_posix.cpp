#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "support/system/loopback_socket.h"

namespace picmove::test {
namespace {

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// poll gives the number of ready sockets, so a timeout (0) and an error (-1) both read as false. A
// hang-up or socket error counts as ready too, even when it was not asked for.
bool ready_within(Socket socket, short events, int milliseconds) {
    pollfd waiting{static_cast<int>(socket), events, 0};
    return ::poll(&waiting, 1, milliseconds) > 0;
}

}  // namespace

Socket listen_on_loopback(int backlog, int& port) {
    // Close-on-exec keeps a program the test starts from inheriting the socket and holding the
    // port open.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free one; getsockname then writes the real port over it in
    // address.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0) {
            ::close(listener);
        }
        return kNoSocket;
    }
    port = ntohs(address.sin_port);
    return listener;
}

Socket accept_from(Socket listener) {
    const int connection = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    return connection < 0 ? kNoSocket : connection;
}

Socket connect_to_loopback(int port) {
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (connection >= 0 &&
        ::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(connection);
        return kNoSocket;
    }
    return connection < 0 ? kNoSocket : connection;
}

// On a non-blocking socket connect normally returns before the handshake is done, so its result is
// ignored; writable_within tells when the attempt has ended, well or badly.
Socket begin_connecting_to_loopback(int port) {
    const int connection = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(port);
    if (connection >= 0) {
        ::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    }
    return connection < 0 ? kNoSocket : connection;
}

bool readable_within(Socket socket, int milliseconds) {
    return ready_within(socket, POLLIN, milliseconds);
}

bool writable_within(Socket socket, int milliseconds) {
    return ready_within(socket, POLLOUT, milliseconds);
}

long receive_bytes(Socket socket, char* bytes, std::size_t size) {
    return ::recv(static_cast<int>(socket), bytes, size, 0);
}

long send_bytes(Socket socket, const char* bytes, std::size_t size) {
    // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE and end the test
    // instead of returning -1.
    return ::send(static_cast<int>(socket), bytes, size, MSG_NOSIGNAL);
}

// Peeks one byte without waiting or consuming it. Waiting data or EAGAIN means not closed; 0 (an
// orderly end) or another error, such as a reset, means closed. Unread bytes therefore hide a
// close until they are read.
bool peer_has_closed(Socket socket) {
    char byte = 0;
    const ssize_t got = ::recv(static_cast<int>(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return !(got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)));
}

void shut_down(Socket socket) {
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);
}

void close_socket(Socket socket) {
    ::close(static_cast<int>(socket));
}

}  // namespace picmove::test
