#include "imagespace/session/session.h"

#include <algorithm>
#include <utility>

#include "net/cookie_store.h"
#include "net/cookie_text.h"

namespace picmove::imagespace {

std::string Session::cookie_text() const {
    const std::lock_guard lock(mutex_);
    return cookie_text_;
}

void Session::replace_cookie_text(std::string cookie_text) {
    const std::lock_guard lock(mutex_);
    cookie_text_ = std::move(cookie_text);
}

void Session::merge_received_cookies(std::string_view received) {
    const std::lock_guard lock(mutex_);
    cookie_text_ = net::cookie_merge(cookie_text_, received);
}

UploadTarget Session::upload_target() const {
    const std::lock_guard lock(mutex_);
    return target_;
}

std::vector<std::string> Session::folder_ids() const {
    const std::lock_guard lock(mutex_);
    return folder_ids_;
}

void Session::replace_folder_ids(std::vector<std::string> ids) {
    const std::lock_guard lock(mutex_);
    folder_ids_ = std::move(ids);
}

bool Session::login_cancelled() const {
    const std::lock_guard lock(mutex_);
    return login_cancelled_;
}

void Session::clear_login_cancelled() {
    const std::lock_guard lock(mutex_);
    login_cancelled_ = false;
}

bool Session::confirm(std::string login_cookies, const LoginChoice& choice) {
    const std::lock_guard lock(mutex_);
    cookie_text_ = std::move(login_cookies);
    if (cookie_text_.empty() || !choice.folder_id ||
        std::find(folder_ids_.begin(), folder_ids_.end(), *choice.folder_id) == folder_ids_.end()) {
        return false;
    }
    target_.folder_id = *choice.folder_id;
    target_.public_flag = choice.public_pictures ? "true" : "false";
    target_.watermark_flag = choice.watermark ? "true" : "false";
    login_cancelled_ = false;
    return true;
}

void Session::cancel() {
    const std::lock_guard lock(mutex_);
    login_cancelled_ = true;
}

std::string login_cookies(const net::CookieStore& store, const Marketplace& market) {
    return store.stored_cookies(manager_page_address(market));
}

}  // namespace picmove::imagespace
