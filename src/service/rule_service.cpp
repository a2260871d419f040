#include "service/rule_service.h"

#include <httplib.h>

#include <chrono>

#include "rules/rule_list.h"
#include "service/service_pages.h"
#include "text/file_bytes.h"

namespace picmove::service {
namespace {

constexpr std::string_view kRuleListPath = "/move/logo311.php";
const std::vector<std::string> kPageNames = {"news.html", "help.html", "guide.html"};

}  // namespace

struct RuleService::Server {
    httplib::Server http;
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

RuleService::RuleService(ServiceContent content, RequestLog request_log)
    : server_(std::make_unique<Server>()) {
    auto& http = server_->http;
    // httplib's default also sets SO_REUSEPORT, which would let a second service share a port
    // that is taken instead of reporting it.
    http.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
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
    auto& http = server_->http;
    port_ = port == 0 ? http.bind_to_any_port(host) : (http.bind_to_port(host, port) ? port : -1);
    if (port_ <= 0) {
        port_ = 0;
        return false;
    }
    host_ = host;
    thread_ = std::jthread([this] { server_->http.listen_after_bind(); });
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
        server_->http.stop();
        thread_.join();
    }
}

}  // namespace picmove::service
