#pragma once

// The libcurl share object of a Network: cookies, DNS answers and TLS sessions, each guarded by
// its own mutex so that requests on several threads can use it at once. Connections are not
// shared through it: libcurl does not support that across threads; MultiPool keeps them.

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace picmove::net {

class CurlShare {
  public:
    CurlShare();
    ~CurlShare();
    CurlShare(const CurlShare&) = delete;
    CurlShare& operator=(const CurlShare&) = delete;

    CURLSH* handle() const { return share_; }

  private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
    static void unlock(CURL*, curl_lock_data data, void* self);

    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes_;
    CURLSH* share_ = nullptr;
};

}  // namespace picmove::net
