#pragma once

// Small helpers shared by the network tests: a temporary folder, expected request heads written
// as lines with the server's address filled in.

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>

#include "net/network.h"
#include "support/recording_server.h"

namespace picmove::net::testing {

class TempDir {
  public:
    TempDir() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("picmove-net-" + std::to_string(random()) + std::to_string(++counter_));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    static inline std::atomic<int> counter_{0};
    std::filesystem::path path_;
};

inline test::ScriptedAnswer answer(std::string body, int status = 200) {
    test::ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

inline NetworkSettings with_jar(const TempDir& dir) {
    NetworkSettings settings;
    settings.cookie_jar = dir.path() / "cookies.txt";
    return settings;
}

// Lines joined by "\r\n", with "{host}" replaced by the server's host and port and "{url}" by
// its scheme, host and port.
inline std::string head(const test::RecordingServer& server,
                        std::initializer_list<std::string_view> lines) {
    std::string joined;
    for (const auto line : lines) {
        if (!joined.empty()) {
            joined += "\r\n";
        }
        joined += line;
    }
    for (const auto& [placeholder, value] :
         {std::pair<std::string, std::string>{"{host}", server.host()},
          {"{url}", server.url("")}}) {
        for (std::size_t at = joined.find(placeholder); at != std::string::npos;
             at = joined.find(placeholder, at + value.size())) {
            joined.replace(at, placeholder.size(), value);
        }
    }
    return joined;
}

}  // namespace picmove::net::testing
