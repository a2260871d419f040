/*
 * Drives one blocking IPv4 loopback socket. An fd_ of -1 marks a failed connect and makes send and
 * closed_within return false; closed_ is set once the receiving side ends and is not reset, after
 * which sending fails and waiting returns at once.
 */
#include "service/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace picmove::test {

RawConnection::RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 &&
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool RawConnection::send(std::string_view bytes) {
    // MSG_NOSIGNAL makes writing to a closed peer fail instead of raising SIGPIPE, which would end
    // the test program. A partial write counts as failure.
    return !closed_ && fd_ >= 0 &&
           ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
}

bool RawConnection::closed_within(std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + wait;
    while (!closed_ && fd_ >= 0) {
        // The time left is worked out anew each round, so a server sending in pieces cannot
        // stretch the wait. It is held at 0 or more because poll takes a negative timeout as no
        // limit.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        pollfd watched{fd_, POLLIN, 0};
        if (::poll(&watched, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) {
            return false;
        }
        char part[4096];
        const ssize_t got = ::recv(fd_, part, sizeof(part), 0);
        if (got <= 0) {
            closed_ = true;
        } else {
            received_.append(part, static_cast<std::size_t>(got));
        }
    }
    return closed_;
}

}  // namespace picmove::test
