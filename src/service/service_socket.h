#pragma once

// The service's sockets: the listening socket, with a backlog that holds a burst of start-ups,
// and one connection as httplib reads its requests, with a deadline for each whole request.

#include <httplib.h>

#include <chrono>
#include <functional>
#include <string>

namespace picmove::service {

// A socket bound to host:port (port 0: a free port) and listening with room for backlog
// waiting connections, or INVALID_SOCKET when the address cannot be bound.
socket_t listening_socket(const std::string& host, int port, int backlog);

// The port a bound socket listens on.
int bound_port(socket_t sock);

// One accepted connection; closes it when it goes. A request must arrive whole before the
// deadline it is given, however the client spaces its bytes, so a silent or trickling client
// holds a worker for no longer than that.
class ConnectionStream : public httplib::Stream {
  public:
    using Clock = std::chrono::steady_clock;

    // stopping() is asked while waiting, so that a stopping service does not wait for clients.
    ConnectionStream(socket_t sock, std::chrono::milliseconds write_limit,
                     std::function<bool()> stopping);
    ~ConnectionStream() override;
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    // True when the first byte of a request is there before until.
    bool wait_for_request(Clock::time_point until) const;
    // The deadline for reading the request that is beginning.
    void read_until(Clock::time_point deadline);
    // The request was cut off at its deadline.
    bool ran_out_of_time() const { return ran_out_of_time_; }

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return sock_; }

  private:
    bool has_buffered() const { return position_ < buffer_.size(); }
    // False when until passes or the service stops first.
    bool wait_for(short events, Clock::time_point until) const;

    socket_t sock_;
    std::chrono::milliseconds write_limit_;
    std::function<bool()> stopping_;
    Clock::time_point deadline_;
    mutable bool ran_out_of_time_ = false;
    std::string buffer_;
    std::size_t position_ = 0;
};

}  // namespace picmove::service
