#include "net/cookie_store.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "net/cookie_text.h"
#include "net/curl_share.h"
#include "net/stored_cookie.h"
#include "text/gbk_search.h"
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

// The jar holds login cookies: nobody but the user may read it, from its first byte on. Only a
// plain file can be the jar; a folder of that name is neither written nor made private.
bool make_private(const fs::path& file) {
    std::error_code error;
    if (!fs::exists(file, error)) {
        fs::create_directories(file.parent_path(), error);
        std::ofstream create(file, std::ios::app);
        if (!create) {
            return false;
        }
    }
    if (!fs::is_regular_file(file, error)) {
        return false;
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace,
                    error);
    return !error;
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
    if (jar_.empty() || !make_private(jar_)) {
        return;
    }
    file_ok_ = true;
    EasyHandle easy = shared_handle(share_);
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, jar_.string().c_str());
    // WinINet never kept a cookie without expiry beyond the process; neither does this store,
    // unless it is to go on with another process's session.
    curl_easy_setopt(easy.get(), CURLOPT_COOKIESESSION, session_cookies ? 0L : 1L);
    curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "RELOAD");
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
    if (!file_ok_) {
        return Failure{"没有可写的登录信息文件 " + jar_.string()};
    }
    EasyHandle easy = shared_handle(share_);
    const std::string jar = jar_.string();
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEJAR, jar.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "FLUSH");
    // Without the jar name the handle's clean-up does not write the file a second time.
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEJAR, nullptr);
    if (!make_private(jar_)) {
        return Failure{"无法把登录信息文件设为只有本人可读 " + jar_.string()};
    }
    return {};
}

}  // namespace picmove::net
