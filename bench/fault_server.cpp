/*
 * Runs a small HTTP server on the loopback address whose answer to a request is picked by the
 * first segment of its path, so that a client can be tried against broken hosts. One thread
 * accepts connections and gives each its own thread, which reads one request head, counts its
 * target, answers and closes. The threads share the request counts and the set of open sockets
 * under one mutex, and a stop flag that their loops check. Destruction raises that flag, wakes
 * blocked connections and joins every thread before the state they use goes away.
 */
#include "fault_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace picmove::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kPictureBytes = 4096;
constexpr std::uint64_t kHugeBytes = std::uint64_t{1} << 30;
constexpr std::size_t kMostHeadBytes = 16 * 1024;
constexpr auto kMostForARequest = 30s;

// A JPEG whole to its end marker, as a run takes it.
std::string picture() {
    // The length 10 is given because the marker bytes contain a zero, at which a plain C string
    // would end. 10 + 4084 + 2 bytes make exactly kPictureBytes.
    return std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + std::string(kPictureBytes - 12, 'p') +
           "\xFF\xD9";
}

// more holds whole header lines, each with its own CRLF, or nothing; the blank line that ends the
// head is added here.
std::string head(const std::string& status, const std::string& type, const std::string& more) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\n" + more +
           "Connection: close\r\n\r\n";
}

std::string length(std::uint64_t bytes) {
    return "Content-Length: " + std::to_string(bytes) + "\r\n";
}

// "/BEHAVIOUR/..." gives BEHAVIOUR.
std::string_view behaviour_of(std::string_view target) {
    if (target.size() < 2 || target[0] != '/') {
        return {};
    }
    // For "/good/a.jpg" the second slash is at 5, so 4 characters from index 1 give "good".
    // Without a second slash the rest of the target is taken, a query included.
    const std::size_t end = target.find('/', 1);
    return target.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

}  // namespace

struct FaultServer::Impl {
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::map<std::string, int> requests;
    // Sockets that have been accepted and not yet closed; the destructor shuts down exactly these.
    std::set<int> open;
    // Grows only in the acceptor thread, so it can be walked without the mutex once that thread is
    // joined.
    std::vector<std::thread> connections;
    std::thread acceptor;

    // False when the server stops first.
    bool pause(std::chrono::milliseconds how_long) {
        // Sleeps in slices of at most 50 ms, so a long pause notices the stop flag soon.
        const auto until = Clock::now() + how_long;
        while (!stopping && Clock::now() < until) {
            std::this_thread::sleep_for(std::min<Clock::duration>(50ms, until - Clock::now()));
        }
        return !stopping;
    }

    bool send_all(int fd, std::string_view bytes) {
        // A send may take only part of the bytes, so the rest is offered again. Empty input
        // succeeds at once, which send_huge relies on for its unchunked parts.
        while (!bytes.empty() && !stopping) {
            // Without MSG_NOSIGNAL, a client that has gone away would raise SIGPIPE and end the
            // whole process instead of failing this one send.
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return bytes.empty();
    }

    // The target of the request line, once the head has come; empty when it does not come.
    std::string read_target(int fd) {
        std::string received;
        const auto until = Clock::now() + kMostForARequest;
        while (received.find("\r\n\r\n") == std::string::npos && received.size() < kMostHeadBytes &&
               !stopping && Clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            // The short timeout brings the loop back to its stop flag and deadline even when the
            // client sends nothing.
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return {};
            }
            received.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t from = received.find(' ');
        // For "GET /good/a.jpg HTTP/1.1" the spaces are at 3 and 15, which gives the 11 characters
        // from index 4. With no space at all, from + 1 wraps to 0 and this search finds nothing
        // either.
        const std::size_t to = received.find(' ', from + 1);
        if (from == std::string::npos || to == std::string::npos) {
            return {};
        }
        return received.substr(from + 1, to - from - 1);
    }

    // Waits while the client keeps the connection open.
    void wait_for_close(int fd) {
        while (!stopping) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buffer[4096];
                // What arrives is read and dropped; left unread, it would make every later poll
                // return at once and hide the close.
                if (::recv(fd, buffer, sizeof buffer, 0) <= 0) {
                    return;
                }
            }
        }
    }

    void send_huge(int fd, bool chunked) {
        if (!send_all(fd, head("200 OK", "image/jpeg",
                               chunked ? "Transfer-Encoding: chunked\r\n" : length(kHugeBytes)))) {
            return;
        }
        std::string part = picture();
        part.resize(64 * 1024, 'x');
        // Chunk sizes are hexadecimal: 10000 is 65536, the size of part. The two must change
        // together.
        const std::string chunk_head = chunked ? "10000\r\n" : "";
        const std::string chunk_end = chunked ? "\r\n" : "";
        // 1 GiB in parts of 64 KiB is 16384 rounds, all from the same buffer.
        for (std::uint64_t sent = 0; sent < kHugeBytes; sent += part.size()) {
            if (!send_all(fd, chunk_head) || !send_all(fd, part) || !send_all(fd, chunk_end)) {
                return;
            }
            // Only the first part opens with the picture's marker. The replacement has the same
            // length, so the announced sizes stay right.
            part.replace(0, 10, 10, 'x');
        }
        if (chunked) {
            send_all(fd, "0\r\n\r\n");
        }
    }

    void answer(int fd, const std::string& target) {
        const std::string_view behaviour = behaviour_of(target);
        const std::string bytes = picture();
        if (behaviour == "good") {
            send_all(fd, head("200 OK", "image/jpeg", length(bytes.size())) + bytes);
        } else if (behaviour == "reset") {
            // Announces 4096 bytes and sends 1000; the reset goes out when serve closes the
            // socket.
            send_all(fd,
                     head("200 OK", "image/jpeg", length(bytes.size())) + bytes.substr(0, 1000));
            // Closing with a zero linger time sends a reset instead of the orderly end.
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        } else if (behaviour == "trickle") {
            if (!send_all(fd, head("200 OK", "image/jpeg", length(bytes.size())))) {
                return;
            }
            // At a second for each of 4096 bytes this takes over an hour, unless the client leaves
            // or the server stops.
            for (const char byte : bytes) {
                if (!send_all(fd, std::string_view(&byte, 1)) || !pause(1s)) {
                    return;
                }
            }
        } else if (behaviour == "long-length") {
            // Announces 8192 bytes and sends 4096, so the client sees the end of the connection
            // halfway.
            send_all(fd, head("200 OK", "image/jpeg", length(2 * bytes.size())) + bytes);
        } else if (behaviour == "short-length") {
            send_all(fd, head("200 OK", "image/jpeg", length(bytes.size() / 4)) + bytes);
        } else if (behaviour == "huge" || behaviour == "huge-chunked") {
            send_huge(fd, behaviour == "huge-chunked");
        } else if (behaviour == "loop") {
            // Cutting at '?' keeps the address from growing: "/loop/a" leads to "/loop/a?again",
            // which leads to itself.
            const std::string itself = target.substr(0, target.find('?')) + "?again";
            send_all(fd,
                     head("302 Found", "text/html", "Location: " + itself + "\r\n" + length(0)));
        } else if (behaviour == "garbage") {
            static constexpr char kGarbage[] =
                "SSH-2.0-OpenSSH_9.2\r\n\x00\x01\x02\xFF\xFE garbage\r\n";
            // The size is passed because the text contains a zero byte; the 1 taken off is the
            // literal's own terminator.
            send_all(fd, std::string_view(kGarbage, sizeof kGarbage - 1));
        } else if (behaviour == "silent") {
            wait_for_close(fd);
        } else if (behaviour == "page") {
            const std::string page =
                "<html><head><title>shop</title></head><body><p>welcome</p></body></html>";
            send_all(fd, head("200 OK", "text/html", length(page.size())) + page);
        } else {
            const std::string page =
                "<html><head><title>404 Not Found</title></head><body><h1>404 Not Found</h1>"
                "</body></html>";
            send_all(fd, head("404 Not Found", "text/html", length(page.size())) + page);
        }
    }

    void serve(int fd) {
        const std::string target = read_target(fd);
        if (!target.empty()) {
            {
                // Counted before the answer, so a client that has its answer finds its request in
                // the counts. The lock ends here, so slow answers do not hold up other
                // connections.
                std::lock_guard lock(mutex);
                ++requests[target];
            }
            answer(fd, target);
        }
        std::lock_guard lock(mutex);
        // Erased and closed under one lock; otherwise the destructor could shut down a descriptor
        // number already closed and reused.
        open.erase(fd);
        ::close(fd);
    }

    void accept_loop() {
        while (!stopping) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) {
                continue;
            }
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                continue;
            }
            std::lock_guard lock(mutex);
            // Recorded before its thread starts, so that the erase in serve cannot come first and
            // leave a stale entry.
            open.insert(fd);
            connections.emplace_back([this, fd] { serve(fd); });
        }
    }
};

FaultServer::FaultServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<FaultServer> FaultServer::start() {
    auto impl = std::make_unique<Impl>();
    impl->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in address is still zero, so the system picks a free one, which getsockname then
    // reads back.
    socklen_t size = sizeof address;
    if (impl->listener < 0 ||
        ::bind(impl->listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(impl->listener, 256) != 0 ||
        ::getsockname(impl->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (impl->listener >= 0) {
            ::close(impl->listener);
        }
        return nullptr;
    }
    impl->port = ntohs(address.sin_port);
    // The thread keeps a plain pointer: the Impl stays at its heap address when the unique_ptr
    // moves into the FaultServer.
    impl->acceptor = std::thread([raw = impl.get()] { raw->accept_loop(); });
    return std::unique_ptr<FaultServer>(new FaultServer(std::move(impl)));
}

// The acceptor is joined first, so no connection can be added after the open ones have been shut
// down.
FaultServer::~FaultServer() {
    impl_->stopping = true;
    impl_->acceptor.join();
    {
        // A connection blocked in a send wakes up when its socket is shut.
        std::lock_guard lock(impl_->mutex);
        for (const int fd : impl_->open) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    // Joined outside the lock, because each serve needs the mutex to finish.
    for (std::thread& connection : impl_->connections) {
        connection.join();
    }
    ::close(impl_->listener);
}

// path is appended as it is, so it must begin with a slash.
std::string FaultServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + std::string(path);
}

// Gives a copy taken under the lock, so it stays fixed while connections go on counting. Targets
// that differ only in their query are counted apart.
std::map<std::string, int> FaultServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

}  // namespace picmove::bench
