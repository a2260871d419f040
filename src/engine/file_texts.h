#pragma once

// The UTF-8 texts of paths and of file errors, as the saving place and the log lines hold them.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace picmove::engine {

inline std::filesystem::path utf8_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// What failed, with the system's reason in brackets.
inline std::string with_reason(const std::string& what, const std::error_code& error) {
    return what + "（" + error.message() + "）";
}

}  // namespace picmove::engine
