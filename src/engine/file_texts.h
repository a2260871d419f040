#pragma once

// The texts of file errors, as the log lines and the saving's messages hold them.

#include <string>
#include <system_error>

namespace picmove::engine {

// What failed, with the system's reason in brackets.
inline std::string with_reason(const std::string& what, const std::error_code& error) {
    return what + "（" + error.message() + "）";
}

}  // namespace picmove::engine
