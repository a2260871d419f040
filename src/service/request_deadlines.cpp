#include "service/request_deadlines.h"

namespace picmove::service {

RequestDeadlines::RequestDeadlines()
    : thread_([this](std::stop_token stop) { end_overdue(std::move(stop)); }) {}

RequestDeadlines::~RequestDeadlines() {
    thread_.request_stop();
    thread_.join();
}

void RequestDeadlines::add(Key connection, SocketHandle sock, Clock::time_point deadline) {
    std::lock_guard lock(guard_);
    Watched& watched = connections_[connection];
    watched.sock = sock;
    watched.peer = peer_of(sock);
    set_locked(connection, watched, deadline);
}

void RequestDeadlines::set(Key connection, std::optional<Clock::time_point> deadline) {
    std::lock_guard lock(guard_);
    if (const auto found = connections_.find(connection); found != connections_.end()) {
        set_locked(connection, found->second, deadline);
    }
}

void RequestDeadlines::bring_forward(Key connection, Clock::time_point deadline) {
    std::lock_guard lock(guard_);
    if (const auto found = connections_.find(connection); found != connections_.end()) {
        Watched& watched = found->second;
        if (!watched.deadline || deadline < *watched.deadline) {
            set_locked(connection, watched, deadline);
        }
    }
}

void RequestDeadlines::remove(Key connection) {
    std::lock_guard lock(guard_);
    if (const auto found = connections_.find(connection); found != connections_.end()) {
        set_locked(connection, found->second, std::nullopt);
        connections_.erase(found);
    }
}

void RequestDeadlines::set_locked(Key connection, Watched& watched,
                                  std::optional<Clock::time_point> deadline) {
    if (watched.deadline) {
        by_deadline_.erase({*watched.deadline, connection});
    }
    watched.deadline = deadline;
    if (!deadline) {
        return;
    }
    const bool earliest = by_deadline_.empty() || *deadline < by_deadline_.begin()->first;
    by_deadline_.insert({*deadline, connection});
    if (earliest) {
        changed_.notify_one();
    }
}

void RequestDeadlines::end_overdue(std::stop_token stop) {
    std::unique_lock lock(guard_);
    while (!stop.stop_requested()) {
        if (by_deadline_.empty()) {
            changed_.wait(lock, stop, [this] { return !by_deadline_.empty(); });
            continue;
        }
        const Clock::time_point earliest = by_deadline_.begin()->first;
        if (Clock::now() < earliest) {
            changed_.wait_until(lock, stop, earliest, [this, earliest] {
                return by_deadline_.empty() || by_deadline_.begin()->first < earliest;
            });
            continue;
        }
        const Key connection = by_deadline_.begin()->second;
        Watched& watched = connections_.at(connection);
        if (watched.peer.length != 0 && peer_of(watched.sock) == watched.peer) {
            shut_down_socket(watched.sock);
        }
        set_locked(connection, watched, std::nullopt);
    }
}

}  // namespace picmove::service
