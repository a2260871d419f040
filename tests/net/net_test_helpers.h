#pragma once

// Small helpers shared by the network tests: a cookie jar in a test's folder, expected request
// heads written as lines with the server's address filled in.

#include <initializer_list>
#include <string>
#include <string_view>

#include "net/network.h"
#include "support/recording_server.h"
#include "support/test_folder.h"

namespace picmove::net::testing {

inline test::ScriptedAnswer answer(std::string body, int status = 200) {
    test::ScriptedAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

inline NetworkSettings with_jar(const test::TestFolder& dir) {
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
