// 500 GETs of a 60 KB picture from a local server by 5 threads, the way a run's workers fetch
// pictures, once with connections kept between requests and once with a new connection each;
// over http, then over https, where a new connection also costs a TLS handshake.
//
// net_bench [REQUESTS] [THREADS]   (default: 500 requests, 5 threads)

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "net/com_request.h"
#include "net/network.h"
#include "support/recording_server.h"
#include "support/test_certificates.h"

namespace {

using Clock = std::chrono::steady_clock;

// ca_bundle empty: plain http.
void run(bool reuse, const std::string& ca_bundle, const picmove::test::TlsIdentity& identity,
         int requests, int threads) {
    auto server = ca_bundle.empty() ? picmove::test::RecordingServer::start_http()
                                    : picmove::test::RecordingServer::start_https(identity);
    picmove::test::ScriptedAnswer picture;
    picture.body = std::string(60 * 1024, 'p');
    picture.headers = {{"Content-Type", "image/jpeg"}};
    server->set_default(picture);

    picmove::net::NetworkSettings settings;
    settings.reuse_connections = reuse;
    settings.ca_bundle = ca_bundle;
    picmove::net::Network network(settings);

    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    const auto start = Clock::now();
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                while (next++ < requests) {
                    picmove::net::ComRequestArgs args;
                    args.address = server->url("/pictures/p.jpg");
                    if (picmove::net::com_request(network, args).body.size() != 60 * 1024) {
                        ++failed;
                    }
                }
            });
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::cout << (ca_bundle.empty() ? "http,  " : "https, ")
              << (reuse ? "with reuse:    " : "without reuse: ") << requests << " GETs in "
              << seconds * 1000 << " ms (" << requests / seconds << " per second, "
              << server->connections() << " connections, " << failed << " failed)\n";
}

}  // namespace

int main(int argc, char** argv) {
    const int requests = argc > 1 ? std::stoi(argv[1]) : 500;
    const int threads = argc > 2 ? std::stoi(argv[2]) : 5;
    const auto authority = picmove::test::make_test_authority("picmove bench CA");
    const auto ca_file = std::filesystem::temp_directory_path() / "picmove_bench_ca.pem";
    picmove::test::write_text_file(ca_file, authority.ca_pem);
    for (const std::string& ca_bundle : {std::string(), ca_file.string()}) {
        run(false, ca_bundle, authority.server, requests, threads);
        run(true, ca_bundle, authority.server, requests, threads);
    }
    std::filesystem::remove(ca_file);
}
