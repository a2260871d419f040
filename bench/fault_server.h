#pragma once

// A picture server on 127.0.0.1 that misbehaves in every way a picture host on the internet can,
// chosen by the first part of the path (/BEHAVIOUR/NAME):
//
//   good          a picture
//   reset         a picture announced whole, cut off mid-body by a connection reset
//   trickle       a picture announced whole, one byte a second
//   long-length   a Content-Length larger than the body, then the connection closes
//   short-length  a Content-Length smaller than the picture that follows it
//   huge          1 GiB with its Content-Length
//   huge-chunked  1 GiB in chunks, without a length
//   loop          a redirect to itself, without end
//   garbage       bytes that are not HTTP, then the connection closes
//   silent        no answer at all; the connection stays open
//   missing       404 with the server's HTML page
//   page          200 with an HTML page in place of the picture
//
// The large bodies are made as they are sent: the server never holds them. Every answer ends the
// connection. Nothing waits longer than the server lives.

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace picmove::bench {

class FaultServer {
  public:
    // Nothing when no port can be had.
    static std::unique_ptr<FaultServer> start();
    // Ends every connection still open and waits for them.
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // "http://127.0.0.1:PORT" and path.
    std::string url(std::string_view path) const;
    // The requests received for each target, as the request line had it.
    std::map<std::string, int> requests() const;

    struct Impl;

  private:
    explicit FaultServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace picmove::bench
