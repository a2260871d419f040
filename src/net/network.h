#pragma once

// What every request of the process shares: the per-user cookie store, the DNS cache and TLS
// sessions (libcurl's share interface), the idle connections of earlier requests, and the
// settings that hold for all requests. The program makes one; it must outlive every request
// made through it. All member functions may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace picmove::net {

class CookieStore;
class CurlShare;
class MultiPool;

struct NetworkSettings {
    // The per-user cookie store (Netscape cookie-jar format, mode 0600). Empty: cookies live
    // in memory for the life of the process.
    std::filesystem::path cookie_jar;
    // A PEM file of the certificate authorities that https answers must chain to. Empty: the
    // system's bundle.
    std::string ca_bundle;
    // Also take the cookies without expiry that the jar holds. A process never does for its own
    // cookies; picmove-cli does to go on with the login the window made, whose session cookies
    // the window wrote there.
    bool session_cookies_from_jar = false;
    // Keep connections open between requests of the same thread of work.
    bool reuse_connections = true;
    // An answer whose body would pass this many bytes fails without being held: a picture
    // server that sends without end cannot fill the memory. 0: no limit.
    std::uint64_t max_body_size = 50 * 1024 * 1024;
    // A transfer that moves fewer than low_speed_limit bytes a second for low_speed_time
    // seconds is abandoned as failed, so that a server sending a byte now and then cannot hold
    // a worker. 0 in either: no such limit.
    std::uint64_t low_speed_limit = 1024;
    std::uint64_t low_speed_time = 30;
    // Seconds that a transfer may take as a whole, however fast it moves: a server that sends
    // just above the low speed cannot hold a worker for hours either. A request's own shorter
    // limit still holds. 0: no such limit.
    std::uint64_t max_transfer_time = 300;
};

class Network {
  public:
    explicit Network(NetworkSettings settings);
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    const NetworkSettings& settings() const { return settings_; }
    CookieStore& cookie_store() { return *cookie_store_; }
    const CookieStore& cookie_store() const { return *cookie_store_; }

    // For the requests of this library.
    CurlShare& share() { return *share_; }
    MultiPool& multi_pool() { return *multi_pool_; }

  private:
    NetworkSettings settings_;
    std::unique_ptr<CurlShare> share_;
    std::unique_ptr<MultiPool> multi_pool_;
    std::unique_ptr<CookieStore> cookie_store_;
};

}  // namespace picmove::net
