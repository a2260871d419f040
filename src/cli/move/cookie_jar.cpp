#include "cli/move/cookie_jar.h"

#include "base/files/user_folders.h"
#include "base/text/path_text.h"
#include "net/cookie_store.h"

namespace picmove::cli {

std::filesystem::path window_cookie_jar() {
    const std::filesystem::path home = base::user_data_home();
    return home.empty() ? home : home / "picmove" / "cookies.txt";
}

void report_unwritable_jar(const net::CookieStore& store, std::ostream& err) {
    if (const Result<> jar = store.file_ok(); !jar) {
        err << "picmove-cli: 登录信息无法保存到 " << base::utf8_of(store.jar()) << "："
            << jar.reason() << "，本次运行中图片空间更新的登录信息不会保留\n";
    }
}

}  // namespace picmove::cli
