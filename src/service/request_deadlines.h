#pragma once

// Deadlines for whole requests. The HTTP server ends a connection only after a stretch of
// silence, so a client that trickles its request a byte at a time would keep its connection for
// as long as it likes; one thread of its own ends the connections that are past their deadline,
// however many are open, by shutting their sockets down so that the server sees them close.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

#include "service/service_socket.h"

namespace picmove::service {

class RequestDeadlines {
  public:
    using Clock = std::chrono::steady_clock;
    // The server's handle of a connection.
    using Key = const void*;

    RequestDeadlines();
    ~RequestDeadlines();
    RequestDeadlines(const RequestDeadlines&) = delete;
    RequestDeadlines& operator=(const RequestDeadlines&) = delete;

    // A connection on socket sock that must be done by deadline.
    void add(Key connection, SocketHandle sock, Clock::time_point deadline);
    // A new deadline, or none while the connection does not wait for its client.
    void set(Key connection, std::optional<Clock::time_point> deadline);
    // The deadline becomes deadline if that is earlier.
    void bring_forward(Key connection, Clock::time_point deadline);
    // The connection has closed; its socket may be reused from now on.
    void remove(Key connection);

  private:
    struct Watched {
        SocketHandle sock = kNoSocket;
        // Whom the socket was connected to, looked at again before it is shut down, so that a
        // socket number taken by a newer connection is never touched.
        SocketPeer peer;
        std::optional<Clock::time_point> deadline;
    };

    void set_locked(Key connection, Watched& watched, std::optional<Clock::time_point> deadline);
    void end_overdue(std::stop_token stop);

    std::mutex guard_;
    std::condition_variable_any changed_;
    std::unordered_map<Key, Watched> connections_;
    std::set<std::pair<Clock::time_point, Key>> by_deadline_;
    std::jthread thread_;
};

}  // namespace picmove::service
