/*
 * Opens the listening socket and carries the bytes of one accepted connection for httplib. Every
 * wait goes through wait_for, which polls in short slices so that a stop or a deadline can end it.
 * Reads are served from a buffer that is refilled by one recv when empty, and bytes already
 * buffered need no wait. The caller sets a deadline with read_until before reading a request,
 * while writes have a time limit of their own.
 */
#include "service/service_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace picmove::service {
namespace {

// How long one wait lasts before the service's stop is looked at again.
constexpr std::chrono::milliseconds kStopCheck{100};
constexpr std::size_t kReadPart = 4096;

// Asks for numeric forms only, so no name lookup can hold up the caller. On failure ip and port
// keep the values they had.
void address_text(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof(host),
                    service, sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

}  // namespace

// Tries the addresses the host resolves to, IPv4 or IPv6, in the order given, and keeps the first
// that both binds and listens; the sockets that fail are closed on the way.
socket_t listening_socket(const std::string& host, int port, int backlog) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return INVALID_SOCKET;
    }
    // Owns the list from here on, so each return below frees it.
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, &freeaddrinfo);
    for (const addrinfo* address = found; address; address = address->ai_next) {
        const socket_t sock =
            ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (sock == INVALID_SOCKET) {
            continue;
        }
        // Not SO_REUSEPORT: a second service on a port that is taken must be told so.
        const int yes = 1;
        // Lets a restarted service bind its port again while old connections are still in
        // TIME_WAIT.
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        if (::bind(sock, address->ai_addr, address->ai_addrlen) == 0 &&
            ::listen(sock, backlog) == 0) {
            return sock;
        }
        ::close(sock);
    }
    return INVALID_SOCKET;
}

// Gives the real port after a bind to port 0; a result of 0 means that it could not be found out.
int bound_port(socket_t sock) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    std::string ip;
    int port = 0;
    address_text(address, length, ip, port);
    return port;
}

ConnectionStream::ConnectionStream(socket_t sock, std::chrono::milliseconds write_limit,
                                   std::function<bool()> stopping)
    : sock_(sock), write_limit_(write_limit), stopping_(std::move(stopping)) {}

// The stream owns the socket. The shutdown ends the connection in both directions even if another
// descriptor still refers to it, which close alone would not.
ConnectionStream::~ConnectionStream() {
    ::shutdown(sock_, SHUT_RDWR);
    ::close(sock_);
}

bool ConnectionStream::wait_for_request(Clock::time_point until) const {
    return has_buffered() || wait_for(POLLIN, until);
}

// Must come before the first read: until then deadline_ is the clock's epoch, which has long
// passed, so a wait for bytes fails at once.
void ConnectionStream::read_until(Clock::time_point deadline) {
    deadline_ = deadline;
    ran_out_of_time_ = false;
}

bool ConnectionStream::is_readable() const {
    if (has_buffered() || wait_for(POLLIN, deadline_)) {
        return true;
    }
    ran_out_of_time_ = true;
    return false;
}

// The limit starts afresh with each call, so it bounds one wait and not a whole response.
bool ConnectionStream::is_writable() const {
    return wait_for(POLLOUT, Clock::now() + write_limit_);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (!has_buffered()) {
        if (!is_readable()) {
            return -1;
        }
        buffer_.resize(kReadPart);
        const ssize_t got = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
        // A connection closed by the client (0) and an error (negative) both become -1, with the
        // buffer left empty.
        if (got <= 0) {
            buffer_.clear();
            position_ = 0;
            return -1;
        }
        buffer_.resize(static_cast<std::size_t>(got));
        position_ = 0;
    }
    // Hands out no more than is buffered. If 500 bytes arrived and the caller reads one at a time,
    // one recv serves 500 calls.
    const std::size_t n = std::min(size, buffer_.size() - position_);
    std::copy_n(buffer_.data() + position_, n, ptr);
    position_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    if (!is_writable()) {
        return -1;
    }
    // May take fewer bytes than size, so the caller has to go on from the count returned.
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the process.
    return ::send(sock_, ptr, size, MSG_NOSIGNAL);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        address_text(address, length, ip, port);
    }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        address_text(address, length, ip, port);
    }
}

bool ConnectionStream::wait_for(short events, Clock::time_point until) const {
    for (;;) {
        if (stopping_()) {
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // The cast drops fractions, so less than a millisecond left counts as passed.
        if (left.count() <= 0) {
            return false;
        }
        pollfd watched{sock_, events, 0};
        // With 250 ms left and nothing arriving, this waits about 100, 100 and 50 ms, asking
        // stopping_ before each. Hang-ups and errors also make poll return above 0, and the
        // following recv or send then reports them.
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min(left, kStopCheck).count()));
        if (ready > 0) {
            return true;
        }
        // An interrupted poll is no failure; the loop works out the time left and waits again.
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

}  // namespace picmove::service
