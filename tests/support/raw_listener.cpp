#include "support/raw_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no listening socket on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

RawListener::~RawListener() {
    stop_ = true;
    thread_.join();
    for (const int connection : open_) {
        ::close(connection);
    }
    ::close(listener_);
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
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMilliseconds) <= 0) {
            continue;
        }
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) {
            continue;
        }
        {
            const std::lock_guard lock(mutex_);
            ++connections_;
        }
        answer(connection);
    }
}

void RawListener::answer(int connection) {
    std::string head;
    for (int wait = 0;
         wait < kMostHeadWaits && !stop_ && head.find("\r\n\r\n") == std::string::npos; ++wait) {
        pollfd readable{connection, POLLIN, 0};
        if (::poll(&readable, 1, kPollMilliseconds) <= 0) {
            continue;
        }
        char bytes[4096];
        const ssize_t got = ::recv(connection, bytes, sizeof bytes, 0);
        if (got <= 0) {
            break;
        }
        head.append(bytes, static_cast<std::size_t>(got));
    }
    if (!answer_.empty()) {
        static_cast<void>(::send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL));
    }
    if (close_after_answer_) {
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
        return;
    }
    const std::lock_guard lock(mutex_);
    // A connection its peer has closed reads as ended or reset; one still open has nothing to
    // read, or the bytes its peer sent on.
    std::erase_if(open_, [](int open) {
        char byte = 0;
        const ssize_t got = ::recv(open, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
            return false;
        }
        ::close(open);
        return true;
    });
    open_.push_back(connection);
    most_open_ = std::max(most_open_, open_.size());
}

}  // namespace picmove::test
