#pragma once

// Idle libcurl multi handles, each with the connections its earlier requests left open. A
// request borrows one for its whole exchange on its own thread and gives it back, so a worker
// that fetches picture after picture from one host keeps using the same connection, and no
// connection is ever used by two threads at once.

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace picmove::net {

class MultiPool {
  public:
    MultiPool() = default;
    ~MultiPool();
    MultiPool(const MultiPool&) = delete;
    MultiPool& operator=(const MultiPool&) = delete;

    CURLM* acquire();
    void release(CURLM* multi);

  private:
    std::mutex mutex_;
    std::vector<CURLM*> idle_;
};

}  // namespace picmove::net
