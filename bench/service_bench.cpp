// The rule service under the load of many machines starting at once: a burst of 500
// connections, each asking for the rule list, and 100 requests made while 50 clients trickle
// their requests a byte every 200 ms. Prints answered/total, the slowest answer and, for the
// trickling clients, how long until the service let the last of them go.
//
// service_bench [BURST] [TRICKLING]   (default: 500 and 50)

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/raw_connection.h"
#include "service/rule_service.h"
#include "stopwatch.h"

namespace {

using namespace std::chrono_literals;
using picmove::bench::Clock;
using picmove::bench::seconds_since;

struct Answers {
    int answered = 0;
    int total = 0;
    double slowest = 0;
};

// clients requests of the rule list, all let go at the same moment.
Answers burst(int port, int clients) {
    std::mutex guard;
    Answers answers{0, clients, 0};
    std::latch ready(clients + 1);
    std::vector<std::jthread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_connection_timeout(60);
            client.set_read_timeout(60);
            ready.arrive_and_wait();
            const auto start = Clock::now();
            const auto answer = client.Get("/move/logo311.php?un=bench-" + std::to_string(i));
            const double took = seconds_since(start);
            std::lock_guard lock(guard);
            if (answer && answer->status == 200 && !answer->body.empty()) {
                ++answers.answered;
                answers.slowest = std::max(answers.slowest, took);
            }
        });
    }
    ready.arrive_and_wait();
    threads.clear();
    return answers;
}

void print(const char* what, const Answers& answers) {
    std::printf("%-44s answered %d/%d, slowest %.3f s\n", what, answers.answered, answers.total,
                answers.slowest);
}

}  // namespace

int main(int argc, char** argv) {
    const int burst_size = argc > 1 ? std::stoi(argv[1]) : 500;
    const int trickling_count = argc > 2 ? std::stoi(argv[2]) : 50;
    const picmove::service::ServiceLimits limits;
    std::printf("service limits: read %lld ms, keep-alive %lld ms, %zu workers\n",
                static_cast<long long>(limits.read_limit.count()),
                static_cast<long long>(limits.keep_alive_limit.count()), limits.workers);

    {
        picmove::service::RuleService service(picmove::service::default_service_content());
        if (!service.start("127.0.0.1", 0)) {
            std::cerr << "service_bench: the service did not start\n";
            return 1;
        }
        const std::string what = std::to_string(burst_size) + "-connection burst";
        print(what.c_str(), burst(service.port(), burst_size));
    }

    picmove::service::RuleService service(picmove::service::default_service_content());
    if (!service.start("127.0.0.1", 0)) {
        std::cerr << "service_bench: the service did not start\n";
        return 1;
    }
    std::vector<std::unique_ptr<picmove::test::RawConnection>> trickling;
    for (int i = 0; i < trickling_count; ++i) {
        trickling.push_back(std::make_unique<picmove::test::RawConnection>(service.port()));
    }
    // 150 bytes at one every 200 ms: 30 s if the service waited for the end.
    const std::string request =
        "GET /move/logo311.php?un=slow HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " +
        std::string(100, 'a');
    const auto trickle_start = Clock::now();
    std::atomic<double> last_let_go{0};
    std::atomic<int> let_go{0};
    std::jthread trickle([&] {
        std::vector<bool> closed(trickling.size(), false);
        for (std::size_t at = 0; at < request.size() && let_go < trickling_count; ++at) {
            for (std::size_t i = 0; i < trickling.size(); ++i) {
                if (closed[i]) {
                    continue;
                }
                trickling[i]->send(request.substr(at, 1));
                if (trickling[i]->closed_within(0ms)) {
                    closed[i] = true;
                    ++let_go;
                    last_let_go = seconds_since(trickle_start);
                }
            }
            std::this_thread::sleep_for(200ms);
        }
    });
    std::this_thread::sleep_for(500ms);
    const std::string what =
        "100 requests beside " + std::to_string(trickling_count) + " trickling connections";
    print(what.c_str(), burst(service.port(), 100));
    trickle.join();
    std::printf("%-44s let go %d/%d, the last after %.3f s\n", "trickling connections",
                let_go.load(), trickling_count, last_let_go.load());
    return 0;
}
