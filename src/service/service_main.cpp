// picmove-service [--listen HOST:PORT] [--rules FILE] [--pages DIR]
//
// Serves the rule list and the news, help and instructions pages; one line per request on
// standard output. Runs until it is ended (Ctrl+C).

#include <csignal>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>

#include "service/rule_service.h"

namespace {

constexpr const char* kUsage =
    "用法：picmove-service [--listen 地址:端口] [--rules 规则文件] [--pages 页面文件夹]\n";

volatile std::sig_atomic_t g_stop = 0;

void on_signal(int) {
    g_stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:8311";
    std::optional<std::string> rules_file;
    std::optional<std::string> pages_dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--listen" || arg == "--rules" || arg == "--pages") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--listen") {
                listen = value;
            } else if (arg == "--rules") {
                rules_file = value;
            } else {
                pages_dir = value;
            }
        } else {
            std::cerr << kUsage;
            return arg == "--help" ? 0 : 1;
        }
    }
    const auto colon = listen.rfind(':');
    int port = -1;
    try {
        port = colon == std::string::npos ? -1 : std::stoi(listen.substr(colon + 1));
    } catch (const std::exception&) {
        port = -1;
    }
    if (port < 0 || port > 65535) {
        std::cerr << "picmove-service: 监听地址应为 地址:端口，例如 127.0.0.1:8311\n";
        return 1;
    }
    const std::string host = listen.substr(0, colon);

    picmove::service::ServiceContent content = picmove::service::default_service_content();
    if (rules_file) {
        auto list =
            picmove::service::rule_list_from_file(*rules_file, picmove::config::kImageSpaceHost);
        if (!list) {
            std::cerr << "picmove-service: 无法读取规则文件：" << *rules_file << "（"
                      << list.reason() << "）\n";
            return 1;
        }
        content.rule_list = std::move(*list);
    }
    if (pages_dir) {
        picmove::service::load_pages(content, *pages_dir);
    }

    std::mutex out;
    picmove::service::RuleService service(std::move(content), [&out](std::string_view line) {
        std::lock_guard lock(out);
        std::cout << line << std::endl;
    });
    if (!service.start(host, port)) {
        std::cerr << "picmove-service: 无法监听 " << listen << "\n";
        return 1;
    }
    {
        std::lock_guard lock(out);
        std::cout << "picmove-service 已启动：" << service.base_address() << std::endl;
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    while (g_stop == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    service.stop();
    return 0;
}
