#pragma once

// The rule service: answers the rule-list request and serves the news, help and instructions
// pages. The window program runs it in-process on a loopback port unless a service address is
// configured; picmove-service runs it on its own.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/settings.h"

namespace picmove::service {

// What the service serves: the rule list in wire form (GBK) and the pages by file name.
struct ServiceContent {
    std::string rule_list;
    std::map<std::string, std::string> pages;  // "news.html", "help.html", "guide.html"
};

// The built-in pages with the default rules for the given image-space host.
ServiceContent default_service_content(std::string_view image_space_host = config::kImageSpaceHost);

// A rule file or page is a few kilobytes; the limit keeps a wrong path (a disk image, a log)
// from filling the memory of a service that several machines start from.
inline constexpr std::uintmax_t kMostServedFileBytes = std::uintmax_t{1} << 20;

// The rule list of a commented rule file, or why it cannot be served: not a regular file, or
// larger than kMostServedFileBytes.
Result<std::string> rule_list_from_file(const std::filesystem::path& rule_file,
                                        std::string_view image_space_host);

// Replaces the pages that exist in dir (only the known page names are looked up there); a page
// that is not a regular file or is larger than kMostServedFileBytes keeps the built-in one.
void load_pages(ServiceContent& content, const std::filesystem::path& dir);

// The pages' addresses under a service base address ("http://host:port/move").
std::string news_page_address(std::string_view base);
std::string help_page_address(std::string_view base);
std::string instructions_page_address(std::string_view base);

// What keeps slow or silent clients from stalling the service for everyone else. A connection
// costs the service a socket and a little memory, not a thread, so thousands may wait at once.
struct ServiceLimits {
    // How long a client may take to send a whole request: from the moment its connection is
    // taken up, or from the request line of a later request on the same connection.
    std::chrono::milliseconds read_limit{5000};
    // How long an answered connection waits for its next request; 0 closes it once answered.
    std::chrono::milliseconds keep_alive_limit{5000};
    // Threads that answer, each for its share of the connections.
    std::size_t workers = 2;
    // Connections open at once; more wait in the listen queue until one closes.
    std::size_t connections = 10000;
};

class RuleService {
  public:
    using RequestLog = std::function<void(std::string_view line)>;

    explicit RuleService(ServiceContent content, RequestLog request_log = {},
                         ServiceLimits limits = {});
    ~RuleService();
    RuleService(const RuleService&) = delete;
    RuleService& operator=(const RuleService&) = delete;

    // Listens on host:port (port 0: a free port) and serves from threads of its own. Raises the
    // process's open-file limit first (see raise_open_file_limit). False when the address
    // cannot be bound or the server does not start.
    bool start(const std::string& host, int port);
    int port() const { return port_; }
    // "http://host:port/move"
    std::string base_address() const;
    void stop();

  private:
    struct Server;
    std::unique_ptr<Server> server_;
    std::string host_;
    int port_ = 0;
};

}  // namespace picmove::service
