#pragma once

// A client connection to 127.0.0.1 that sends exactly the bytes it is given, when it is told: a
// silent client, or one that trickles its request, as an HTTP library never would.

#include <chrono>
#include <string>
#include <string_view>

#include "support/system/loopback_socket.h"

namespace picmove::test {

class RawConnection {
  public:
    explicit RawConnection(int port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return socket_ != kNoSocket; }
    // False when the server has closed the connection.
    bool send(std::string_view bytes);
    // Takes in what the server sends until it closes the connection (true) or wait passes; a
    // wait of 0 only looks.
    bool closed_within(std::chrono::milliseconds wait);
    // Everything the server has sent so far.
    const std::string& received() const { return received_; }

  private:
    Socket socket_ = kNoSocket;
    bool closed_ = false;
    std::string received_;
};

}  // namespace picmove::test
