#pragma once

// In-process HTTP and HTTPS servers on 127.0.0.1 (a free port) for network tests. They keep
// every request exactly as it arrived, request line and header lines in order, and answer by
// script: status, headers (a name may repeat), body, a delay, an answer held until the test lets
// it go, a body sent slowly in pieces or in chunks, a body too large to hold, a redirect, or a
// connection dropped without answer.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/test_certificates.h"

namespace picmove::test {

struct ScriptedAnswer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // in this order
    std::string body;
    std::chrono::milliseconds delay{0};        // before anything of the answer is sent
    bool held = false;                         // nothing is sent before release_held()
    int pieces = 1;                            // the body in this many pieces ...
    std::chrono::milliseconds piece_delay{0};  // ... with this pause before each
    std::string redirect_to;                   // answers 302 with this Location
    std::size_t cut_after = 0;     // when not 0: only this many body bytes, then the line drops
    bool drop_connection = false;  // closes the connection instead of answering
    bool chunked = false;          // the body in chunks, without a Content-Length
    // When not 0: a body of this many bytes ('x' after body's bytes), made while it is sent, so
    // that an answer larger than the memory can be served.
    std::size_t body_size = 0;
};

struct ReceivedRequest {
    // The request line and the header lines as received, joined by "\r\n", without the empty
    // line that ends them.
    std::string head;
    std::string method;
    std::string target;
    std::string body;
};

class RecordingServer {
  public:
    static std::unique_ptr<RecordingServer> start_http();
    static std::unique_ptr<RecordingServer> start_https(const TlsIdentity& identity);
    ~RecordingServer();
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    int port() const;
    // "http://127.0.0.1:PORT" or "https://..." followed by path.
    std::string url(std::string_view path) const;
    // "127.0.0.1:PORT": the Host line a request sends, or this server's address as a proxy.
    std::string host() const;

    // The answers for a path (without query, or the whole target a proxy is asked for), one per
    // request; the last one repeats. Paths without a script get the default answer.
    void script(const std::string& path, std::vector<ScriptedAnswer> answers);
    void set_default(ScriptedAnswer answer);
    // Lets every held answer go, those waiting now and those still to come.
    void release_held();

    std::vector<ReceivedRequest> requests() const;
    std::size_t connections() const;
    // Answers written whole to their connections (not those cut or dropped on purpose).
    std::size_t answers_sent() const;

    struct Impl;

  private:
    explicit RecordingServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace picmove::test
