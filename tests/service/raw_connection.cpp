/*
 * Drives one loopback socket by hand. Reading happens only in closed_within, which gathers the
 * received bytes and notices the close; send relies on that finding.
 */
#include "service/raw_connection.h"

#include <algorithm>

namespace picmove::test {

RawConnection::RawConnection(int port) : socket_(connect_to_loopback(port)) {}

RawConnection::~RawConnection() {
    if (socket_ != kNoSocket) {
        close_socket(socket_);
    }
}

bool RawConnection::send(std::string_view bytes) {
    return !closed_ && socket_ != kNoSocket &&
           send_bytes(socket_, bytes.data(), bytes.size()) == static_cast<long>(bytes.size());
}

bool RawConnection::closed_within(std::chrono::milliseconds wait) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so that arriving pieces do not restart the wait.
    const auto until = Clock::now() + wait;
    while (!closed_ && socket_ != kNoSocket) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        // Clamped because the deadline may have passed; a wait of 0 still looks once.
        if (!readable_within(socket_, static_cast<int>(std::max<long>(left.count(), 0)))) {
            return false;
        }
        char part[4096];
        const long got = receive_bytes(socket_, part, sizeof(part));
        // An error counts as closed, like an orderly end.
        if (got <= 0) {
            closed_ = true;
        } else {
            received_.append(part, static_cast<std::size_t>(got));
        }
    }
    return closed_;
}

}  // namespace picmove::test
