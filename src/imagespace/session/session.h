#pragma once

// The seller's image-space session, one for the process: the login cookies the image-space
// requests carry, the folder the pictures go into and how they are stored there. The login
// window fills it; the workers of a run read it and fold the cookies each answer sets back in.
// Every member may be called from any thread.
//
// The cookie text is the seller's login: it is handed only to the requests that carry it and
// never goes into a log line, a message or an error text.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imagespace/session/marketplace.h"

namespace picmove::net {
class CookieStore;
}

namespace picmove::imagespace {

// Where and how an upload stores a picture. The flags are "true" or "false" as the upload
// service reads them; everything is empty until the first confirmed login.
struct UploadTarget {
    std::string folder_id;
    std::string public_flag;
    std::string watermark_flag;
};

// The choices of the login window when the seller confirms.
struct LoginChoice {
    std::optional<std::string> folder_id;  // of the folder chosen; none chosen
    bool public_pictures = true;           // pictures others may link to
    bool watermark = false;
};

class Session {
  public:
    // A copy for one request.
    std::string cookie_text() const;
    void replace_cookie_text(std::string cookie_text);
    // Folds the cookies an answer set into the text as it is now, not into the copy the request
    // was sent with, so that two workers' answers both survive.
    void merge_received_cookies(std::string_view received);

    UploadTarget upload_target() const;

    std::vector<std::string> folder_ids() const;
    void replace_folder_ids(std::vector<std::string> ids);

    bool login_cancelled() const;
    void clear_login_cancelled();

    // The seller confirms the login window with the cookies the store now holds for the
    // manager page. The cookies replace the session's at once; false, with nothing else
    // changed, when there are none, no folder is chosen, or the folder is not one the last
    // refresh listed.
    bool confirm(std::string login_cookies, const LoginChoice& choice);
    // The seller cancels the login window: the session stays as it was.
    void cancel();

  private:
    mutable std::mutex mutex_;
    std::string cookie_text_;
    UploadTarget target_;
    std::vector<std::string> folder_ids_;
    bool login_cancelled_ = false;
};

// The cookies the store holds for the manager page. Every image-space request goes over https,
// so the cookies a login marks secure belong to the session too.
std::string login_cookies(const net::CookieStore& store, const Marketplace& market);

}  // namespace picmove::imagespace
