#include "service/rule_service.h"

#include <httplib.h>

#include <chrono>

#include "rules/rule_list.h"
#include "service/open_file_limit.h"
#include "service/service_pages.h"
#include "service/service_socket.h"
#include "text/file_bytes.h"

namespace picmove::service {
namespace {

constexpr std::string_view kRuleListPath = "/move/logo311.php";
const std::vector<std::string> kPageNames = {"news.html", "help.html", "guide.html"};
// Room for a burst of start-ups to wait for accept instead of having their connections refused
// and retried seconds later.
constexpr int kListenBacklog = 1024;
// The answers are a few kilobytes; a client that does not take them in this time is let go.
constexpr std::chrono::seconds kWriteLimit{5};

}  // namespace

// httplib's server with a connection loop of its own: httplib limits each read of a request,
// not the whole, and waits for a new connection's first request as long as for a kept-alive
// one's next.
struct RuleService::Server : httplib::Server {
    explicit Server(const ServiceLimits& service_limits) : limits(service_limits) {
        new_task_queue = [workers = limits.workers] { return new httplib::ThreadPool(workers); };
    }

    // Serves on a socket that is bound and listening.
    bool listen_on(socket_t sock) {
        svr_sock_ = sock;
        return listen_after_bind();
    }

    const ServiceLimits limits;

  private:
    using Clock = ConnectionStream::Clock;

    bool process_and_close_socket(socket_t sock) override {
        ConnectionStream connection(sock, kWriteLimit,
                                    [this] { return svr_sock_ == INVALID_SOCKET; });
        Clock::time_point begun = Clock::now();
        Clock::time_point waiting_until = begun + limits.read_limit;
        bool ok = true;
        for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
            if (!connection.wait_for_request(waiting_until)) {
                break;
            }
            if (left != keep_alive_max_count_) {
                begun = Clock::now();
            }
            connection.read_until(begun + limits.read_limit);
            bool closed = false;
            ok = process_request(connection, left == 1, closed, nullptr);
            if (!ok || closed || connection.ran_out_of_time()) {
                break;
            }
            waiting_until = Clock::now() + limits.keep_alive_limit;
        }
        return ok;
    }
};

ServiceContent default_service_content(std::string_view image_space_host) {
    ServiceContent content;
    content.rule_list = rules::encode_rule_list(rules::default_rule_patterns(image_space_host));
    content.pages = built_in_pages();
    return content;
}

Result<std::string> rule_list_from_file(const std::filesystem::path& rule_file,
                                        std::string_view image_space_host) {
    const Result<std::string> text = text::read_file_bytes(rule_file, kMostServedFileBytes);
    if (!text) {
        return text.failure();
    }
    return rules::encode_rule_list(rules::parse_rule_file(*text, image_space_host));
}

void load_pages(ServiceContent& content, const std::filesystem::path& dir) {
    for (const auto& name : kPageNames) {
        if (Result<std::string> page = text::read_file_bytes(dir / name, kMostServedFileBytes)) {
            content.pages[name] = std::move(*page);
        }
    }
}

std::string news_page_address(std::string_view base) {
    return std::string(base) + "/news.html";
}

std::string help_page_address(std::string_view base) {
    return std::string(base) + "/help.html";
}

std::string instructions_page_address(std::string_view base) {
    return std::string(base) + "/guide.html";
}

RuleService::RuleService(ServiceContent content, RequestLog request_log, ServiceLimits limits)
    : server_(std::make_unique<Server>(limits)) {
    auto& http = *server_;
    http.Get(std::string(kRuleListPath), [list = std::move(content.rule_list)](
                                             const httplib::Request&, httplib::Response& res) {
        res.set_content(list, "text/plain; charset=gbk");
    });
    for (auto& [name, page] : content.pages) {
        http.Get("/move/" + name,
                 [page = std::move(page)](const httplib::Request&, httplib::Response& res) {
                     res.set_content(page, "text/html; charset=utf-8");
                 });
    }
    if (request_log) {
        http.set_logger([log = std::move(request_log)](const httplib::Request& req,
                                                       const httplib::Response& res) {
            std::string target = req.path;
            if (!req.params.empty()) {
                target = req.target;
            }
            log(req.remote_addr + " \"" + req.method + " " + target + " " + req.version + "\" " +
                std::to_string(res.status));
        });
    }
}

RuleService::~RuleService() {
    stop();
}

bool RuleService::start(const std::string& host, int port) {
    raise_open_file_limit();
    auto& http = *server_;
    const socket_t sock = listening_socket(host, port, kListenBacklog);
    if (sock == INVALID_SOCKET) {
        return false;
    }
    port_ = bound_port(sock);
    host_ = host;
    thread_ = std::jthread([this, sock] { server_->listen_on(sock); });
    // A stop that comes before the listening loop runs would be lost and the join would hang.
    for (int i = 0; i < 500 && !http.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string RuleService::base_address() const {
    return "http://" + host_ + ":" + std::to_string(port_) + "/move";
}

void RuleService::stop() {
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

}  // namespace picmove::service
