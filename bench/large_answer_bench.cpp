// Two workers fetch a 1 GiB answer at the same time, each as a run fetches a picture: the
// COM-path GET, then the timed GET when the first gave nothing usable. With the largest answer
// at its default (50 MiB) both downloads fail and the process never holds the answers; the
// peak resident memory shows it. Once with a Content-Length, once in chunks without one.
//
// large_answer_bench [MEBIBYTES] [MAX_MEBIBYTES]   (default: 1024 and the default limit)

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "net/com_request.h"
#include "net/network.h"
#include "net/timed_request.h"
#include "peak_memory.h"
#include "support/recording_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Fetched {
    std::size_t bytes = 0;
    std::string error;
};

Fetched fetch_like_a_worker(picmove::net::Network& network, const std::string& address) {
    picmove::net::ComRequestArgs com;
    com.address = address;
    const picmove::net::HttpReply first = picmove::net::com_request(network, com);
    if (first.completed && !first.body.empty()) {
        return {first.body.size(), {}};
    }
    picmove::net::TimedRequestArgs timed;
    timed.address = address;
    const picmove::net::HttpReply second = picmove::net::timed_request(network, timed);
    return {second.body.size(), first.error + " / " + second.error};
}

void run(picmove::net::Network& network, std::size_t size, bool chunked) {
    auto server = picmove::test::RecordingServer::start_http();
    picmove::test::ScriptedAnswer large;
    large.body = "\xFF\xD8";
    large.body_size = size;
    large.chunked = chunked;
    server->set_default(large);

    const auto start = Clock::now();
    std::vector<Fetched> fetched(2);
    {
        std::vector<std::jthread> workers;
        for (std::size_t i = 0; i < fetched.size(); ++i) {
            workers.emplace_back(
                [&, i] { fetched[i] = fetch_like_a_worker(network, server->url("/large.jpg")); });
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::cout << (chunked ? "chunked:        " : "content-length: ") << "2 x " << (size >> 20)
              << " MiB in " << seconds * 1000 << " ms, peak resident "
              << picmove::bench::peak_resident_mebibytes() << " MiB so far\n";
    for (const Fetched& f : fetched) {
        std::cout << "  " << (f.error.empty() ? "stored " : "failed ") << f.bytes << " bytes"
                  << (f.error.empty() ? "" : " (" + f.error + ")") << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t size = (argc > 1 ? std::stoull(argv[1]) : 1024) << 20;
    picmove::net::NetworkSettings settings;
    if (argc > 2) {
        settings.max_body_size = std::stoull(argv[2]) << 20;
    }
    picmove::net::Network network(settings);
    std::cout << "largest answer " << (settings.max_body_size >> 20) << " MiB, peak resident at "
              << "start " << picmove::bench::peak_resident_mebibytes() << " MiB\n";
    // The announced answer first: the peak only grows.
    run(network, size, false);
    run(network, size, true);
}
