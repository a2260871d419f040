#include <cstdlib>

#include "base/files/user_folders.h"

namespace picmove::base {
namespace {

std::filesystem::path environment_path(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

// Below the home folder, when there is one.
std::filesystem::path in_home(const std::filesystem::path& below) {
    const std::filesystem::path home = environment_path("HOME");
    return home.empty() ? home : home / below;
}

}  // namespace

std::filesystem::path user_config_home() {
    if (std::filesystem::path xdg = environment_path("XDG_CONFIG_HOME"); !xdg.empty()) {
        return xdg;
    }
    return in_home(".config");
}

std::filesystem::path user_data_home() {
    // A relative XDG_DATA_HOME is ignored, as the base-directory rules and Qt have it.
    if (std::filesystem::path xdg = environment_path("XDG_DATA_HOME"); xdg.is_absolute()) {
        return xdg;
    }
    return in_home(".local/share");
}

}  // namespace picmove::base
