// The rule service beside the clients that once stalled it: a burst of 500 start-ups at once,
// then 20 normal requests (each on a connection of its own, one after another) beside 2,000
// idle connections, beside 500 connections that connect and close in a loop, beside 500 that
// trickle a header byte a second, and beside all of these at once. Prints the median and the
// slowest answer of the 20 under each load; all of them within 0.2 s is the aim.
//
// The service runs with read and keep-alive limits of an hour, so that it lets none of the
// loads go while it is measured.
//
// service_bench [IDLE] [CHURNING] [TRICKLING]   (default: 2000, 500 and 500)

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/open_file_limit.h"
#include "service/raw_connection.h"
#include "service/rule_service.h"
#include "stopwatch.h"

namespace {

using namespace std::chrono_literals;
using picmove::bench::Clock;
using picmove::bench::seconds_since;
using Connections = std::vector<std::unique_ptr<picmove::test::RawConnection>>;

constexpr int kNormalRequests = 20;
constexpr int kBurst = 500;

Connections open_connections(int port, int count) {
    Connections connections;
    for (int i = 0; i < count; ++i) {
        connections.push_back(std::make_unique<picmove::test::RawConnection>(port));
    }
    return connections;
}

// count connections, each closed and opened again in turn, by two threads, until it goes.
class Churn {
  public:
    Churn(int port, int count) {
        for (int part = 0; part < 2; ++part) {
            threads_.emplace_back([this, port, count, part](std::stop_token stop) {
                Connections connections = open_connections(port, count / 2 + part * (count % 2));
                while (!stop.stop_requested()) {
                    for (auto& connection : connections) {
                        connection = std::make_unique<picmove::test::RawConnection>(port);
                        ++cycles_;
                    }
                }
            });
        }
    }
    long cycles() const { return cycles_; }

  private:
    std::atomic<long> cycles_{0};
    std::vector<std::jthread> threads_;
};

// count connections, each sending the next byte of a header that never ends once a second.
class Trickle {
  public:
    Trickle(int port, int count)
        : thread_([port, count](std::stop_token stop) {
              Connections connections = open_connections(port, count);
              const std::string request =
                  "GET /move/logo311.php?un=slow HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " +
                  std::string(4000, 'a');
              for (std::size_t at = 0; at < request.size() && !stop.stop_requested(); ++at) {
                  const auto next = Clock::now() + 1s;
                  for (auto& connection : connections) {
                      connection->send(request.substr(at, 1));
                  }
                  while (Clock::now() < next && !stop.stop_requested()) {
                      std::this_thread::sleep_for(20ms);
                  }
              }
          }) {}

  private:
    std::jthread thread_;
};

struct Figures {
    int answered = 0;
    double median = 0;
    double slowest = 0;
};

// The median and the slowest of times, and how many of them were answered.
Figures figures_of(std::vector<double> times, int answered) {
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    const double median =
        times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
    return Figures{answered, median, times.back()};
}

// How long one request of the rule list took, and whether it was answered.
struct Answer {
    double seconds = 0;
    bool answered = false;
};

Answer ask(int port, const std::string& id) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(60);
    client.set_read_timeout(60);
    const auto start = Clock::now();
    const auto answer = client.Get("/move/logo311.php?un=" + id);
    return Answer{seconds_since(start), answer && answer->status == 200 && !answer->body.empty()};
}

// Normal requests one after another, each on a connection of its own.
Figures normal_requests(int port) {
    std::vector<double> times;
    int answered = 0;
    for (int i = 0; i < kNormalRequests; ++i) {
        const Answer answer = ask(port, "normal-" + std::to_string(i));
        times.push_back(answer.seconds);
        answered += answer.answered ? 1 : 0;
    }
    return figures_of(times, answered);
}

// The requests of the burst, all let go at the same moment.
Figures burst(int port) {
    std::mutex guard;
    std::vector<double> times;
    int answered = 0;
    std::latch ready(kBurst + 1);
    std::vector<std::jthread> threads;
    for (int i = 0; i < kBurst; ++i) {
        threads.emplace_back([&, i] {
            ready.arrive_and_wait();
            const Answer answer = ask(port, "burst-" + std::to_string(i));
            std::lock_guard lock(guard);
            times.push_back(answer.seconds);
            answered += answer.answered ? 1 : 0;
        });
    }
    ready.arrive_and_wait();
    threads.clear();
    return figures_of(times, answered);
}

long threads_of_this_process() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks));
}

void print(const std::string& load, const Figures& figures, int total) {
    std::printf("%-52s answered %3d/%d, median %.4f s, slowest %.4f s%s\n", load.c_str(),
                figures.answered, total, figures.median, figures.slowest,
                total == kNormalRequests && figures.slowest > 0.2 ? "  (over 0.2 s)" : "");
}

}  // namespace

int main(int argc, char** argv) {
    const int idle_count = argc > 1 ? std::stoi(argv[1]) : 2000;
    const int churning_count = argc > 2 ? std::stoi(argv[2]) : 500;
    const int trickling_count = argc > 3 ? std::stoi(argv[3]) : 500;
    // Both ends of every connection are open files of this process.
    picmove::service::raise_open_file_limit();

    const picmove::service::ServiceLimits limits{.read_limit = 3600s, .keep_alive_limit = 3600s};
    picmove::service::RuleService service(picmove::service::default_service_content(), {}, limits);
    if (!service.start("127.0.0.1", 0)) {
        std::cerr << "service_bench: the service did not start\n";
        return 1;
    }
    const int port = service.port();
    std::printf("service: %zu workers, at most %zu connections\n", limits.workers,
                limits.connections);
    print(std::to_string(kBurst) + " start-ups at once", burst(port), kBurst);

    const std::string idle = std::to_string(idle_count) + " idle";
    const std::string churning = std::to_string(churning_count) + " churning";
    const std::string trickling = std::to_string(trickling_count) + " trickling";
    print("no other connections", normal_requests(port), kNormalRequests);
    {
        const Connections connections = open_connections(port, idle_count);
        std::this_thread::sleep_for(1s);
        print("beside " + idle, normal_requests(port), kNormalRequests);
    }
    {
        const Churn churn(port, churning_count);
        std::this_thread::sleep_for(1s);
        print("beside " + churning, normal_requests(port), kNormalRequests);
        std::printf("%-52s %ld connections opened and closed\n", "", churn.cycles());
    }
    {
        const Trickle trickle(port, trickling_count);
        std::this_thread::sleep_for(2s);
        print("beside " + trickling, normal_requests(port), kNormalRequests);
    }
    {
        const Connections connections = open_connections(port, idle_count);
        const Churn churn(port, churning_count);
        const Trickle trickle(port, trickling_count);
        std::this_thread::sleep_for(2s);
        print("beside all: " + idle + ", " + churning + ", " + trickling, normal_requests(port),
              kNormalRequests);
        std::printf("%-52s %ld threads in the process, the bench's own included\n", "",
                    threads_of_this_process());
    }
    return 0;
}
