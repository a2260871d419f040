#include "net/cookie_store.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "net/cookie_text.h"
#include "net/curl_share.h"
#include "net/stored_cookie.h"
#include "text/error_words.h"
#include "text/gbk_search.h"
#include "text/path_text.h"
#include "text/text_pieces.h"

namespace picmove::net {
namespace {

namespace fs = std::filesystem;

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

EasyHandle shared_handle(CurlShare& share) {
    EasyHandle easy(curl_easy_init(), &curl_easy_cleanup);
    curl_easy_setopt(easy.get(), CURLOPT_SHARE, share.handle());
    return easy;
}

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// What stands in the way, with the system's words for why.
Failure system_failure(const std::string& what, int number) {
    const std::error_code code(number, std::generic_category());
    return Failure{what + "（" + text::error_words(code) + "）", code};
}

// The jar holds login cookies: nobody but the user may read it, from its first byte on. Only the
// user's own plain file is made so, keeping its owner's bits, so that a jar the user made
// read-only stays read-only; anything else is left as it is.
bool make_private(const fs::path& jar) {
    struct stat file {};
    if (::stat(jar.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::geteuid()) {
        return false;
    }
    if ((file.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
        return true;
    }
    return ::chmod(jar.c_str(), file.st_mode & S_IRWXU) == 0;
}

// A missing jar is made, empty, where its folder can be made or written.
void prepare_jar(const fs::path& jar) {
    std::error_code error;
    if (!fs::exists(jar, error)) {
        fs::create_directories(jar.parent_path(), error);
        std::ofstream create(jar, std::ios::app);
    }
    make_private(jar);
}

// 0 when this process may reach path so, otherwise the system's error number.
int access_error(const fs::path& path, int access) {
    return ::faccessat(AT_FDCWD, path.c_str(), access, AT_EACCESS) == 0 ? 0 : errno;
}

// libcurl writes the jar under another name in the jar's folder and renames that over it, so the
// folder must take new files even when the jar is there.
Result<> jar_state(const fs::path& jar) {
    if (jar.empty()) {
        return Failure{"没有指定登录信息文件"};
    }
    const fs::path folder = jar.has_parent_path() ? jar.parent_path() : fs::path(".");
    const std::string folder_name = text::utf8_of(folder);
    std::error_code error;
    const fs::file_status folder_status = fs::status(folder, error);
    if (fs::exists(folder_status) && !fs::is_directory(folder_status)) {
        return Failure{folder_name + " 不是文件夹"};
    }
    if (!fs::is_directory(folder_status)) {
        const std::string missing = "文件夹 " + folder_name + " 不存在";
        if (error && error != std::errc::no_such_file_or_directory) {
            return system_failure(missing, error.value());
        }
        return Failure{missing};
    }
    if (const int number = access_error(folder, W_OK | X_OK); number != 0) {
        return system_failure("文件夹 " + folder_name + " 不能写入", number);
    }
    struct stat file {};
    if (::stat(jar.c_str(), &file) != 0) {
        const int number = errno;
        return number == ENOENT ? Result<>() : system_failure("无法查看该文件", number);
    }
    if (!S_ISREG(file.st_mode)) {
        return Failure{"该位置不是普通文件"};
    }
    if (file.st_uid != ::geteuid()) {
        return Failure{"文件属于别的用户，写进去的登录信息会被别人读到"};
    }
    if (const int number = access_error(jar, W_OK); number != 0) {
        return system_failure("文件不能写入", number);
    }
    if ((file.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return Failure{"文件无法设为只有本人可读"};
    }
    return {};
}

std::string join_cookies(const std::vector<const StoredCookie*>& cookies) {
    std::string joined;
    for (const StoredCookie* cookie : cookies) {
        if (!joined.empty()) {
            joined += "; ";
        }
        joined += cookie->name + "=" + cookie->value;
    }
    return joined;
}

}  // namespace

CookieStore::CookieStore(CurlShare& share, std::filesystem::path jar, bool session_cookies)
    : share_(share), jar_(std::move(jar)) {
    if (jar_.empty()) {
        return;
    }
    prepare_jar(jar_);
    std::error_code error;
    if (!fs::is_regular_file(jar_, error)) {
        return;
    }
    EasyHandle easy = shared_handle(share_);
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, jar_.string().c_str());
    // WinINet never kept a cookie without expiry beyond the process; neither does this store,
    // unless it is to go on with another process's session.
    curl_easy_setopt(easy.get(), CURLOPT_COOKIESESSION, session_cookies ? 0L : 1L);
    curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "RELOAD");
}

Result<> CookieStore::file_ok() const {
    return jar_state(jar_);
}

std::string CookieStore::stored_cookies(std::string_view address) const {
    const auto parts = split_direct_address(address);
    if (!parts) {
        return {};
    }
    std::vector<StoredCookie> cookies;
    {
        EasyHandle easy = shared_handle(share_);
        curl_slist* lines = nullptr;
        curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &lines);
        for (const curl_slist* line = lines; line; line = line->next) {
            if (auto cookie = parse_jar_line(line->data)) {
                cookies.push_back(std::move(*cookie));
            }
        }
        curl_slist_free_all(lines);
    }
    const std::int64_t now = now_seconds();
    std::vector<const StoredCookie*> all;
    for (const auto& cookie : cookies) {
        if (cookie_matches(cookie, *parts, now)) {
            all.push_back(&cookie);
        }
    }
    // Longer paths first, as a browser sends them.
    std::stable_sort(all.begin(), all.end(), [](const StoredCookie* a, const StoredCookie* b) {
        return a->path.size() > b->path.size();
    });
    std::vector<const StoredCookie*> readable;
    std::copy_if(all.begin(), all.end(), std::back_inserter(readable),
                 [](const StoredCookie* cookie) { return !cookie->http_only; });
    return cookie_merge(join_cookies(readable), join_cookies(all));
}

bool CookieStore::add_cookie(std::string_view url, std::string_view set_cookie) {
    const auto cookie = parse_set_cookie(url, set_cookie, now_seconds());
    if (!cookie) {
        return false;
    }
    {
        EasyHandle easy = shared_handle(share_);
        curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, to_jar_line(*cookie).c_str());
    }
    // A cookie that cannot reach the jar still serves this process.
    static_cast<void>(save());
    return true;
}

void CookieStore::store_received_cookies(std::string_view raw_headers, std::string_view host) {
    if (!text::contains(raw_headers, "Set-Cookie:")) {
        return;
    }
    const std::string url = "http://" + std::string(host) + "/";
    for (const auto& line : text::split(raw_headers, "\r\n")) {
        if (text::contains(line, "Set-Cookie") && line.size() > 12) {
            add_cookie(url, std::string_view(line).substr(12));
        }
    }
}

Result<> CookieStore::save() {
    if (Result<> state = file_ok(); !state) {
        return state;
    }
    EasyHandle easy = shared_handle(share_);
    const std::string jar = jar_.string();
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEJAR, jar.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "FLUSH");
    // Without the jar name the handle's clean-up does not write the file a second time.
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEJAR, nullptr);
    if (!make_private(jar_)) {
        return Failure{"无法把登录信息文件设为只有本人可读 " + text::utf8_of(jar_)};
    }
    return {};
}

}  // namespace picmove::net
