/*
 * Goes through char8_t strings, which std::filesystem takes as UTF-8 on every system, unlike plain
 * char.
 */
#include "base/text/path_text.h"

namespace picmove::base {

std::filesystem::path utf8_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace picmove::base
