#include "net/cookie_store.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <system_error>
#include <vector>

#include "base/files/own_file.h"
#include "base/files/replaced_file.h"
#include "base/system/error_words.h"
#include "base/text/gbk_search.h"
#include "base/text/path_text.h"
#include "base/text/text_pieces.h"
#include "net/cookie_text.h"
#include "net/curl_share.h"
#include "net/stored_cookie.h"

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
Failure system_failure(const std::string& what, const std::error_code& code) {
    return Failure{what + "（" + base::error_words(code) + "）", code};
}

// The jar holds login cookies: nobody but the user may read it, from its first byte on. A missing
// jar is made, empty, where its folder can be made or written; only the user's own plain file is
// made private, keeping its owner's bits, so that a jar the user made read-only stays read-only;
// anything else is left as it is.
void prepare_jar(const fs::path& jar) {
    std::error_code error;
    if (!fs::exists(jar, error)) {
        fs::create_directories(jar.parent_path(), error);
        static_cast<void>(base::create_own_file(jar));
    }
    base::keep_to_owner(jar);
}

// The jar is replaced by a new file in its folder, so the folder must take new files even when the
// jar is there.
Result<> jar_state(const fs::path& jar) {
    if (jar.empty()) {
        return Failure{"没有指定登录信息文件"};
    }
    const fs::path folder = jar.has_parent_path() ? jar.parent_path() : fs::path(".");
    const std::string folder_name = base::utf8_of(folder);
    std::error_code error;
    const fs::file_status folder_status = fs::status(folder, error);
    if (fs::exists(folder_status) && !fs::is_directory(folder_status)) {
        return Failure{folder_name + " 不是文件夹"};
    }
    if (!fs::is_directory(folder_status)) {
        const std::string missing = "文件夹 " + folder_name + " 不存在";
        if (error && error != std::errc::no_such_file_or_directory) {
            return system_failure(missing, error);
        }
        return Failure{missing};
    }
    if (const std::error_code refusal = base::folder_write_refusal(folder)) {
        return system_failure("文件夹 " + folder_name + " 不能写入", refusal);
    }
    const base::OwnFileCheck check = base::check_own_file(jar, base::Links::followed);
    switch (check.state) {
        case base::OwnFileState::fine:
        case base::OwnFileState::missing:
            return {};
        case base::OwnFileState::not_plain:
            return Failure{"该位置不是普通文件"};
        case base::OwnFileState::someone_elses:
            return Failure{"文件属于别的用户，写进去的登录信息会被别人读到"};
        case base::OwnFileState::open_to_others:
            return Failure{"文件无法设为只有本人可读"};
        case base::OwnFileState::unwritable:
            return system_failure("文件不能写入", check.error);
        case base::OwnFileState::unseen:
            break;
    }
    return system_failure("无法查看该文件", check.error);
}

// The cookies in memory as lines of a Netscape cookie jar.
std::vector<std::string> jar_lines(CurlShare& share) {
    EasyHandle easy = shared_handle(share);
    curl_slist* list = nullptr;
    curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &list);
    std::vector<std::string> lines;
    for (const curl_slist* line = list; line; line = line->next) {
        lines.emplace_back(line->data);
    }
    curl_slist_free_all(list);
    return lines;
}

// The jar file's text: the cookies that have not expired, under the line that tells the format.
std::string jar_text(const std::vector<std::string>& lines) {
    const std::int64_t now = now_seconds();
    std::string text = "# Netscape HTTP Cookie File\n\n";
    for (const std::string& line : lines) {
        const auto cookie = parse_jar_line(line);
        if (cookie && (cookie->expires == 0 || cookie->expires > now)) {
            text += line;
            text += '\n';
        }
    }
    return text;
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
    curl_easy_setopt(easy.get(), CURLOPT_COOKIEFILE, base::utf8_of(jar_).c_str());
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
    for (const std::string& line : jar_lines(share_)) {
        if (auto cookie = parse_jar_line(line)) {
            cookies.push_back(std::move(*cookie));
        }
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
    if (!base::contains(raw_headers, "Set-Cookie:")) {
        return;
    }
    const std::string url = "http://" + std::string(host) + "/";
    for (const auto& line : base::split(raw_headers, "\r\n")) {
        if (base::contains(line, "Set-Cookie") && line.size() > 12) {
            add_cookie(url, std::string_view(line).substr(12));
        }
    }
}

Result<> CookieStore::save() {
    // One write at a time, each of the cookies as they are when it starts: a write that began
    // earlier never ends last with fewer cookies.
    const std::lock_guard lock(saving_);
    if (Result<> state = file_ok(); !state) {
        return state;
    }
    const base::ReplaceResult written = base::replace_file(
        jar_, jar_text(jar_lines(share_)), {.access = base::NewFileAccess::owner_only});
    if (!written) {
        return Failure{
            "无法写入登录信息文件 " + base::utf8_of(jar_) + "（" + written.reason() + "）",
            written.failure().code};
    }
    return {};
}

}  // namespace picmove::net
