#include "cli/cookie_jar.h"

#include <cstdlib>
#include <string_view>

#include "net/cookie_store.h"
#include "text/path_text.h"

namespace picmove::cli {
namespace {

std::filesystem::path environment_path(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::filesystem::path(value) : std::filesystem::path();
}

// The folder under which the window's data folder lies, as Qt finds it on this system.
std::filesystem::path data_home() {
#if defined(_WIN32)
    return environment_path("LOCALAPPDATA");
#elif defined(__APPLE__)
    const std::filesystem::path home = environment_path("HOME");
    return home.empty() ? home : home / "Library" / "Application Support";
#else
    // A relative XDG_DATA_HOME is ignored, as the base-directory rules and Qt have it.
    if (const std::filesystem::path xdg = environment_path("XDG_DATA_HOME"); xdg.is_absolute()) {
        return xdg;
    }
    const std::filesystem::path home = environment_path("HOME");
    return home.empty() ? home : home / ".local" / "share";
#endif
}

}  // namespace

std::filesystem::path window_cookie_jar() {
    const std::filesystem::path home = data_home();
    return home.empty() ? home : home / "picmove" / "cookies.txt";
}

void report_unwritable_jar(const net::CookieStore& store, std::ostream& err) {
    if (const Result<> jar = store.file_ok(); !jar) {
        err << "picmove-cli: 登录信息无法保存到 " << text::utf8_of(store.jar()) << "："
            << jar.reason() << "，本次运行中图片空间更新的登录信息不会保留\n";
    }
}

}  // namespace picmove::cli
