// picmove-service --version | --help
// picmove-service [--listen HOST:PORT] [--rules FILE] [--pages DIR] [--read-limit SECONDS]
//                 [--keep-alive SECONDS] [--workers COUNT] [--connections COUNT]
//
// Serves the rule list and the news, help and instructions pages; one line per request on
// standard output. Runs until it is ended (Ctrl+C).

#include <algorithm>
#include <charconv>
#include <csignal>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/system/console.h"
#include "base/text/path_text.h"
#include "service/rule_service.h"

namespace {

constexpr const char* kUsage =
    "用法：picmove-service [--listen 地址:端口] [--rules 规则文件] [--pages 页面文件夹]\n"
    "                      [--read-limit 秒] [--keep-alive 秒] [--workers 数目]\n"
    "                      [--connections 数目]\n"
    "       picmove-service --version | --help\n";

// The only state shared between the signal handler and main; volatile std::sig_atomic_t is a type
// that a handler may write.
volatile std::sig_atomic_t g_stop = 0;

// Sets the flag and nothing more, because locks, streams and thread shutdown must not be used
// inside a signal handler; main sees the flag and does the stopping.
void on_signal(int) {
    g_stop = 1;
}

// A whole number from least to most, or nothing.
std::optional<long> whole_number(const std::string& text, long least, long most) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars skips no spaces and stops at the first character that does not fit. The end
    // check therefore refuses "30s", and the error check refuses empty text and numbers too large
    // for long.
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int main(int original_argc, char** original_argv) {
    picmove::base::show_utf8_on_console();
    picmove::base::Utf8Arguments arguments(original_argc, original_argv);
    const int argc = arguments.argc();
    char** const argv = arguments.argv();
    std::string listen = "127.0.0.1:8311";
    std::optional<std::string> rules_file;
    std::optional<std::string> pages_dir;
    picmove::service::ServiceLimits limits;
    struct NumberOption {
        const char* name;
        long least;
        long most;
        const char* unit;
        std::function<void(long)> take;
    };
    const NumberOption number_options[] = {
        {"--read-limit", 1, 3600, "秒",
         [&](long value) { limits.read_limit = std::chrono::seconds(value); }},
        {"--keep-alive", 0, 3600, "秒",
         [&](long value) { limits.keep_alive_limit = std::chrono::seconds(value); }},
        {"--workers", 1, 64, "个",
         [&](long value) { limits.workers = static_cast<std::size_t>(value); }},
        {"--connections", 1, 1000000, "个",
         [&](long value) { limits.connections = static_cast<std::size_t>(value); }},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto number_option =
            std::find_if(std::begin(number_options), std::end(number_options),
                         [&](const NumberOption& option) { return arg == option.name; });
        if (number_option != std::end(number_options) && i + 1 < argc) {
            const auto value = whole_number(argv[++i], number_option->least, number_option->most);
            if (!value) {
                std::cerr << "picmove-service: " << arg << " 应为 " << number_option->least
                          << " 到 " << number_option->most << " 之间的整数（" << number_option->unit
                          << "）\n";
                return 1;
            }
            number_option->take(*value);
        } else if ((arg == "--listen" || arg == "--rules" || arg == "--pages") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (arg == "--listen") {
                listen = value;
            } else if (arg == "--rules") {
                rules_file = value;
            } else {
                pages_dir = value;
            }
        } else if (arg == "--version") {
            std::cout << "picmove-service " PICMOVE_VERSION "\n";
            return 0;
        } else if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        } else {
            std::cerr << kUsage;
            return 1;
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
        auto list = picmove::service::rule_list_from_file(picmove::base::utf8_path(*rules_file),
                                                          picmove::config::kImageSpaceHost);
        if (!list) {
            std::cerr << "picmove-service: 无法读取规则文件：" << *rules_file << "（"
                      << list.reason() << "）\n";
            return 1;
        }
        content.rule_list = std::move(*list);
    }
    if (pages_dir) {
        picmove::service::load_pages(content, picmove::base::utf8_path(*pages_dir));
    }

    std::mutex out;
    picmove::service::RuleService service(
        std::move(content),
        [&out](std::string_view line) {
            std::lock_guard lock(out);
            std::cout << line << std::endl;
        },
        limits);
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
