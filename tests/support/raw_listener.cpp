/*
 * Serves fixed bytes over plain TCP from one background thread. The constructor opens the
 * listening socket and starts the thread, which accepts connections one after another, reads a
 * request head from each and sends the stored answer. A connection is then closed at once or put
 * in a list that also yields the peak count. A mutex guards that list and the counts, which tests
 * read from their own threads.
 */
#include "support/raw_listener.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace picmove::test {
namespace {

// How long one wait lasts before the stop flag is looked at again.
constexpr int kPollMilliseconds = 20;
// A request head that has not ended within this many waits is answered as it stands.
constexpr int kMostHeadWaits = 250;

}  // namespace

RawListener::RawListener(std::string answer, bool close_after_answer)
    : answer_(std::move(answer)), close_after_answer_(close_after_answer) {
    listener_ = listen_on_loopback(16, port_);
    if (listener_ == kNoSocket) {
        throw std::runtime_error("no listening socket on 127.0.0.1");
    }
    // Started last, because serve() polls the listening socket at once.
    thread_ = std::thread([this] { serve(); });
}

RawListener::~RawListener() {
    stop_ = true;
    // After the join nothing else touches open_, so the loop below needs no lock.
    thread_.join();
    for (const Socket connection : open_) {
        close_socket(connection);
    }
    close_socket(listener_);
}

std::string RawListener::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::size_t RawListener::connections() const {
    const std::lock_guard lock(mutex_);
    return connections_;
}

std::size_t RawListener::most_open_at_once() const {
    const std::lock_guard lock(mutex_);
    return most_open_;
}

void RawListener::serve() {
    while (!stop_) {
        if (!readable_within(listener_, kPollMilliseconds)) {
            continue;
        }
        const Socket connection = accept_from(listener_);
        if (connection == kNoSocket) {
            continue;
        }
        {
            const std::lock_guard lock(mutex_);
            ++connections_;
        }
        answer(connection);
    }
}

void RawListener::answer(Socket connection) {
    std::string head;
    // 250 waits of 20 ms let a silent client hold the thread for about 5 seconds; stopping ends
    // the wait sooner.
    for (int wait = 0;
         wait < kMostHeadWaits && !stop_ && head.find("\r\n\r\n") == std::string::npos; ++wait) {
        if (!readable_within(connection, kPollMilliseconds)) {
            continue;
        }
        char bytes[4096];
        const long got = receive_bytes(connection, bytes, sizeof bytes);
        if (got <= 0) {
            break;
        }
        head.append(bytes, static_cast<std::size_t>(got));
    }
    if (!answer_.empty()) {
        static_cast<void>(send_bytes(connection, answer_.data(), answer_.size()));
    }
    if (close_after_answer_) {
        shut_down(connection);
        close_socket(connection);
        return;
    }
    const std::lock_guard lock(mutex_);
    // Connections the peer has closed leave the list before the new one enters, so its size counts
    // those still open.
    std::erase_if(open_, [](Socket open) {
        if (!peer_has_closed(open)) {
            return false;
        }
        close_socket(open);
        return true;
    });
    open_.push_back(connection);
    most_open_ = std::max(most_open_, open_.size());
}

}  // namespace picmove::test
