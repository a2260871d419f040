#pragma once

// A TCP listener on 127.0.0.1 (a free port) that does not speak HTTP: it reads each request's
// head and answers with fixed bytes, or with none at all, for the peers that a picture host can
// be besides a web server: one that sends bare bytes without a status line, or one that takes
// the connection and never says anything. Connections stay open until the listener goes, unless
// it closes them after its answer; it tells how many of them a client kept open at once.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/system/loopback_socket.h"

namespace picmove::test {

class RawListener {
  public:
    RawListener(std::string answer, bool close_after_answer);
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    // "http://127.0.0.1:PORT" followed by path.
    std::string url(std::string_view path) const;
    std::size_t connections() const;
    // The most connections that were open at once, each counted from its request's head until
    // its peer closed it; only for a listener that keeps its connections open.
    std::size_t most_open_at_once() const;

  private:
    void serve();
    void answer(Socket connection);

    const std::string answer_;
    const bool close_after_answer_;
    Socket listener_ = kNoSocket;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<Socket> open_;  // connections held open
    std::size_t connections_ = 0;
    std::size_t most_open_ = 0;
    std::thread thread_;
};

}  // namespace picmove::test
