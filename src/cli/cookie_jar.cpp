/*
 * Finds the window program's cookie file and reports when the store cannot write it.
 */
#include "cli/cookie_jar.h"

#include "net/cookie_store.h"
#include "text/path_text.h"
#include "text/user_folders.h"

namespace picmove::cli {

std::filesystem::path window_cookie_jar() {
    const std::filesystem::path home = text::user_data_home();
    // Joining onto an empty home would give a relative path, found under whatever the current
    // directory is.
    return home.empty() ? home : home / "picmove" / "cookies.txt";
}

void report_unwritable_jar(const net::CookieStore& store, std::ostream& err) {
    if (const Result<> jar = store.file_ok(); !jar) {
        err << "picmove-cli: 登录信息无法保存到 " << text::utf8_of(store.jar()) << "："
            << jar.reason() << "，本次运行中图片空间更新的登录信息不会保留\n";
    }
}

}  // namespace picmove::cli
