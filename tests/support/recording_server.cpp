#include "support/recording_server.h"

#include <httplib.h>
#include <openssl/ssl.h>
#include <strings.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "support/system/loopback_socket.h"

namespace picmove::test {
namespace {

using Clock = std::chrono::steady_clock;

// The bytes of one connection, plain or TLS.
class Transport {
  public:
    explicit Transport(socket_t fd, SSL* ssl = nullptr) : fd_(fd), ssl_(ssl) {}
    // Frees the TLS state only; the socket itself is closed by close(), which the connection loop
    // calls before this runs.
    ~Transport() {
        if (ssl_) {
            SSL_free(ssl_);
        }
    }
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    socket_t fd() const { return fd_; }
    // Bytes that OpenSSL has already decrypted no longer make the socket readable, so a wait on
    // the socket alone would miss them.
    bool has_buffered() const { return ssl_ && SSL_pending(ssl_) > 0; }
    ssize_t receive(char* data, std::size_t size) {
        if (ssl_) {
            const int n = SSL_read(ssl_, data, static_cast<int>(size));
            // Zero and negative results both become -1, so the end of the TLS stream and an error
            // look the same to the caller.
            return n > 0 ? n : -1;
        }
        return receive_bytes(static_cast<Socket>(fd_), data, size);
    }
    ssize_t send(const char* data, std::size_t size) {
        if (ssl_) {
            const int n = SSL_write(ssl_, data, static_cast<int>(size));
            return n > 0 ? n : -1;
        }
        return send_bytes(static_cast<Socket>(fd_), data, size);
    }
    void close() {
        if (ssl_) {
            // The TLS close message has to go out while the socket can still send.
            SSL_shutdown(ssl_);
        }
        shut_down(static_cast<Socket>(fd_));
        close_socket(static_cast<Socket>(fd_));
    }

  private:
    socket_t fd_;
    SSL* ssl_;
};

// httplib's view of a connection. Keeps the bytes that httplib has taken since the last
// request began: at the moment its headers are parsed, exactly the request line and headers.
class RecordingStream : public httplib::Stream {
  public:
    explicit RecordingStream(Transport& transport) : transport_(transport) {}

    bool has_buffered() const { return position_ < buffer_.size() || transport_.has_buffered(); }
    std::string take_consumed() { return std::exchange(consumed_, {}); }

    bool is_readable() const override {
        // Buffered bytes are checked first; with the whole request already read, the socket could
        // stay silent for the full 5 seconds.
        return has_buffered() || readable_within(static_cast<Socket>(transport_.fd()), 5000);
    }
    bool is_writable() const override {
        return writable_within(static_cast<Socket>(transport_.fd()), 5000);
    }
    ssize_t read(char* data, std::size_t size) override {
        // The socket is read again only when the buffer is used up. One receive may bring more
        // than httplib asks for, even the start of the next request, and the rest waits here.
        if (position_ == buffer_.size()) {
            buffer_.resize(4096);
            const ssize_t n = transport_.receive(buffer_.data(), buffer_.size());
            if (n <= 0) {
                buffer_.clear();
                position_ = 0;
                return -1;
            }
            buffer_.resize(static_cast<std::size_t>(n));
            position_ = 0;
        }
        const std::size_t n = std::min(size, buffer_.size() - position_);
        std::copy_n(buffer_.data() + position_, n, data);
        // Only bytes handed to httplib are noted, not those read ahead. If 300 bytes arrive and
        // 120 of them are the head, consumed_ holds 120 when the head has been read.
        consumed_.append(data, n);
        position_ += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* data, std::size_t size) override {
        return transport_.send(data, size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = 0;
    }
    socket_t socket() const override { return transport_.fd(); }

  private:
    Transport& transport_;
    std::string buffer_;
    std::size_t position_ = 0;
    std::string consumed_;
};

// The connection whose request the current thread is answering.
struct Connection {
    Transport* transport = nullptr;
    RecordingStream* stream = nullptr;
    // Index into Impl::records, set once the head is parsed and used by answer() to add the body.
    std::size_t record = 0;
    bool dropped = false;
};
// A connection is served from start to end on one pool thread, so answer() can find it here
// although httplib does not pass it on.
thread_local Connection* current_connection = nullptr;

}  // namespace

struct RecordingServer::Impl {
    // Guards the flags, scripts, served counts, default answer and records; the two atomic
    // counters are used without it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool held_released = false;
    std::map<std::string, std::vector<ScriptedAnswer>> scripts;
    std::map<std::string, std::size_t> served;
    ScriptedAnswer default_answer;
    std::vector<ReceivedRequest> records;
    std::atomic<std::size_t> connections{0};
    std::atomic<std::size_t> answers_sent{0};
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    bool secure = false;

    // False when the server stops first.
    bool pause(std::chrono::milliseconds how_long) {
        std::unique_lock lock(mutex);
        // wait_for returns the predicate's value, so a full wait gives true and a stop gives
        // false. With a zero duration it just checks the flag.
        return !wake.wait_for(lock, how_long, [this] { return stopping; });
    }

    // False when the server stops first.
    bool wait_for_release() {
        std::unique_lock lock(mutex);
        // The release flag is never reset, so held answers that come after a release go out
        // without waiting.
        wake.wait(lock, [this] { return held_released || stopping; });
        return !stopping;
    }

    std::size_t record(const httplib::Request& request, std::string head) {
        // Takes off the last line end and the blank line, so the stored head ends with the text of
        // its last header.
        if (head.ends_with("\r\n\r\n")) {
            head.resize(head.size() - 4);
        }
        std::lock_guard lock(mutex);
        records.push_back({std::move(head), request.method, request.target, {}});
        // Records are only appended, so the index stays good while other threads add theirs.
        return records.size() - 1;
    }

    ScriptedAnswer next_answer(const std::string& path) {
        std::lock_guard lock(mutex);
        const auto script = scripts.find(path);
        if (script == scripts.end() || script->second.empty()) {
            return default_answer;
        }
        // The last answer repeats once the script is used up: with two answers, requests one to
        // four get indexes 0, 1, 1 and 1.
        const std::size_t index = std::min(served[path]++, script->second.size() - 1);
        return script->second[index];
    }

    void answer(const httplib::Request& request, httplib::Response& response) {
        Connection* connection = current_connection;
        if (connection) {
            std::lock_guard lock(mutex);
            // httplib takes a multipart body apart; the bytes it read since the head are the
            // body as it was sent.
            records.at(connection->record).body = request.is_multipart_form_data()
                                                      ? connection->stream->take_consumed()
                                                      : request.body;
        }
        const ScriptedAnswer answer = next_answer(request.path);
        // Holding and delaying come before the drop, so a connection can also be dropped after a
        // wait.
        if (answer.held && !wait_for_release()) {
            return;
        }
        if (answer.delay.count() > 0 && !pause(answer.delay)) {
            return;
        }
        if (answer.drop_connection && connection) {
            connection->dropped = true;
            // This only ends the traffic. The connection loop still owns the descriptor and closes
            // it after httplib has returned.
            shut_down(static_cast<Socket>(connection->transport->fd()));
            return;
        }
        response.status = answer.redirect_to.empty() ? answer.status : 302;
        std::string content_type = "text/plain";
        for (const auto& [name, value] : answer.headers) {
            // The content type is kept apart because httplib takes it together with the body.
            // Header names are compared without regard to case.
            if (::strcasecmp(name.c_str(), "Content-Type") == 0) {
                content_type = value;
            } else {
                response.headers.emplace(name, value);
            }
        }
        if (!answer.redirect_to.empty()) {
            response.set_header("Location", answer.redirect_to);
        }
        // A body that needs no pacing, cutting, chunking or made-up length goes out whole, without
        // a provider.
        if (answer.pieces <= 1 && answer.piece_delay.count() == 0 && answer.cut_after == 0 &&
            !answer.chunked && answer.body_size == 0) {
            response.set_content(answer.body, content_type);
            return;
        }
        // A body_size other than 0 sets the length, whatever the length of the scripted body.
        const std::size_t total = answer.body_size != 0 ? answer.body_size : answer.body.size();
        // At most this much of a made body is held at a time.
        constexpr std::size_t kMostAtOnce = 64 * 1024;
        // The division rounds up: 10 bytes in 3 pieces gives a size of 4, sent as 4, 4 and 2. The
        // lower bound of 1 keeps an empty body from giving a size of zero.
        const std::size_t piece = std::min(
            kMostAtOnce, std::max<std::size_t>(1, (total + answer.pieces - 1) / answer.pieces));
        // Sends the next piece from offset on; false ends the answer with the connection.
        auto send = [this, body = answer.body, total, piece, wait = answer.piece_delay,
                     cut = answer.cut_after](std::size_t offset, httplib::DataSink& sink) {
            // httplib calls this after answer() has returned, which is why the lambda holds
            // copies. The pause comes before each piece, the first included.
            if (!pause(wait) || (cut != 0 && offset >= cut)) {
                return false;
            }
            std::size_t size = std::min(piece, total - offset);
            // Shortens the last piece to end exactly at the cut: with pieces of 4 and a cut at 5,
            // 4 bytes go out, then 1, and the next call returns false.
            if (cut != 0) {
                size = std::min(size, cut - offset);
            }
            std::string part(size, 'x');
            // The scripted body overwrites the filler as far as it reaches. The check is needed
            // because copy() throws when the offset lies past the end.
            if (offset < body.size()) {
                body.copy(part.data(), size, offset);
            }
            return sink.write(part.data(), part.size());
        };
        if (answer.chunked) {
            response.set_chunked_content_provider(
                content_type, [send, total](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= total) {
                        // Writes the closing chunk. An answer cut earlier never gets here, so its
                        // client sees an unfinished body.
                        sink.done();
                        return true;
                    }
                    return send(offset, sink);
                });
            return;
        }
        // The full length is announced even when a cut is set, so the client can tell that bytes
        // are missing.
        response.set_content_provider(
            total, content_type, [send](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return send(offset, sink);
            });
    }
};

namespace {

// httplib's server with its own connection loop, so that the request bytes pass through a
// RecordingStream. Base is httplib::Server or httplib::SSLServer.
template <class Base>
class Recording : public Base {
  public:
    template <class... Args>
    explicit Recording(RecordingServer::Impl& owner, Args&&... args)
        : Base(std::forward<Args>(args)...), owner_(owner) {}

  private:
    bool process_and_close_socket(socket_t sock) override {
        ++owner_.connections;
        SSL* ssl = nullptr;
        // Decided at compile time, since the plain server has no ssl_context() to call.
        if constexpr (std::is_base_of_v<httplib::SSLServer, Base>) {
            ssl = SSL_new(this->ssl_context());
            SSL_set_fd(ssl, static_cast<int>(sock));
            if (SSL_accept(ssl) != 1) {
                // A failed handshake has been counted as a connection but leaves no request
                // record. The temporary closes the socket and frees the TLS state.
                Transport(sock, ssl).close();
                return false;
            }
        }
        Transport transport(sock, ssl);
        RecordingStream stream(transport);
        bool ok = true;
        for (std::size_t left = this->keep_alive_max_count_; left > 0 && ok; --left) {
            if (!wait_for_request(stream, sock)) {
                break;
            }
            // Made anew for each request, so neither the record index nor the drop mark carries
            // over.
            Connection connection{&transport, &stream};
            current_connection = &connection;
            bool closed = false;
            // The callback runs between head and body, so it takes exactly the head and what is
            // consumed from there on is the body.
            ok = this->process_request(stream, left == 1, closed, [&](httplib::Request& request) {
                connection.record = owner_.record(request, stream.take_consumed());
            });
            // The pointer refers to a local of this pass and must not outlive it, as pool threads
            // go on to other connections.
            current_connection = nullptr;
            // Discards what is left of this request's bytes, which would otherwise stand in front
            // of the next head.
            stream.take_consumed();
            if (closed || connection.dropped) {
                break;
            }
        }
        transport.close();
        return ok;
    }

    bool wait_for_request(const RecordingStream& stream, socket_t sock) {
        const auto until = Clock::now() + std::chrono::seconds(this->keep_alive_timeout_sec_);
        // A request sent right behind the previous one may already be buffered. Otherwise the
        // socket is polled in 20 ms steps, so that a server stop is noticed quickly.
        while (!stream.has_buffered()) {
            if (this->svr_sock_ == INVALID_SOCKET || Clock::now() > until) {
                return false;
            }
            if (readable_within(static_cast<Socket>(sock), 20)) {
                return true;
            }
        }
        return true;
    }

    RecordingServer::Impl& owner_;
};

std::unique_ptr<httplib::Server> https_server(RecordingServer::Impl& owner,
                                              const TlsIdentity& identity) {
    // The certificate and key are needed only during construction, as the TLS context keeps its
    // own references. The null argument means that clients are not asked for certificates.
    const LoadedIdentity loaded = load_identity(identity);
    return std::make_unique<Recording<httplib::SSLServer>>(owner, loaded.certificate.get(),
                                                           loaded.key.get(), nullptr);
}

std::unique_ptr<RecordingServer::Impl> start(std::unique_ptr<RecordingServer::Impl> impl) {
    httplib::Server& server = *impl->server;
    // A connection keeps its thread while it is open or its answer is held, so 16 can be served at
    // the same time and further ones queue.
    server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    server.set_keep_alive_max_count(1000);
    server.set_keep_alive_timeout(5);
    // The answer goes out in several writes; without this, a kept-alive connection waits for
    // the client's delayed acknowledgement between them, as no real server does.
    server.set_tcp_nodelay(true);
    // The raw pointer stays good when the unique_ptr is moved into the RecordingServer, because
    // the Impl itself does not move.
    const auto handler = [raw = impl.get()](const httplib::Request& request,
                                            httplib::Response& response) {
        raw->answer(request, response);
    };
    // httplib logs an answer once it is written whole.
    server.set_logger([raw = impl.get()](const httplib::Request&, const httplib::Response&) {
        ++raw->answers_sent;
    });
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    server.Patch(".*", handler);
    server.Options(".*", handler);
    impl->port = server.bind_to_any_port("127.0.0.1");
    impl->thread = std::thread([&server] { server.listen_after_bind(); });
    const auto until = Clock::now() + std::chrono::seconds(5);
    // Waits until the accept loop runs, so that a test can connect right away; after 5 seconds it
    // returns in any case.
    while (!server.is_running() && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return impl;
}

}  // namespace

RecordingServer::RecordingServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<RecordingServer> RecordingServer::start_http() {
    auto impl = std::make_unique<Impl>();
    impl->server = std::make_unique<Recording<httplib::Server>>(*impl);
    return std::unique_ptr<RecordingServer>(new RecordingServer(start(std::move(impl))));
}

std::unique_ptr<RecordingServer> RecordingServer::start_https(const TlsIdentity& identity) {
    auto impl = std::make_unique<Impl>();
    impl->secure = true;
    impl->server = https_server(*impl, identity);
    return std::unique_ptr<RecordingServer>(new RecordingServer(start(std::move(impl))));
}

RecordingServer::~RecordingServer() {
    {
        std::lock_guard lock(impl_->mutex);
        // Set under the lock, so that a waiting answer cannot miss the wake-up between checking
        // the flag and going to sleep. Waiters must be woken before the join, since the server
        // thread ends only after its pool threads have finished.
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->server->stop();
    if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

int RecordingServer::port() const {
    return impl_->port;
}

std::string RecordingServer::host() const {
    return "127.0.0.1:" + std::to_string(impl_->port);
}

std::string RecordingServer::url(std::string_view path) const {
    return (impl_->secure ? "https://" : "http://") + host() + std::string(path);
}

void RecordingServer::script(const std::string& path, std::vector<ScriptedAnswer> answers) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[path] = std::move(answers);
    // A new script for the same path starts again from its first answer.
    impl_->served[path] = 0;
}

void RecordingServer::set_default(ScriptedAnswer answer) {
    std::lock_guard lock(impl_->mutex);
    impl_->default_answer = std::move(answer);
}

void RecordingServer::release_held() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->held_released = true;
    }
    impl_->wake.notify_all();
}

std::vector<ReceivedRequest> RecordingServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    // The copy is taken under the lock. A request still being received can appear in it with its
    // head but an empty body.
    return impl_->records;
}

std::size_t RecordingServer::connections() const {
    return impl_->connections.load();
}

std::size_t RecordingServer::answers_sent() const {
    return impl_->answers_sent.load();
}

}  // namespace picmove::test
