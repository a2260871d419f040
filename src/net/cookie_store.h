#pragma once

// The per-user cookie store: every cookie that the requests without a cookie text of their own
// received, and every cookie that the login browser hands over, kept in one cookie-jar file
// that only the user may read (mode 0600). Cookies that end with the process are not read back
// from the file when the next process starts. Safe to use from several threads; the requests
// reach the same cookies through the libcurl share of their Network.

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "base/result.h"

namespace picmove::net {

class CurlShare;

class CookieStore {
  public:
    // Reads the jar file, creating it empty when it is missing; cookies without expiry only with
    // session_cookies.
    CookieStore(CurlShare& share, std::filesystem::path jar, bool session_cookies = false);

    // Whether the jar can be written as it stands now: its folder takes new files and the jar
    // is a plain file of this user's that the user may write and nobody else may read, or none
    // is there yet. Otherwise why not, in words for the seller; the cookies then live on in
    // memory only, for this process, and a jar that can be read still gives its cookies.
    Result<> file_ok() const;
    const std::filesystem::path& jar() const { return jar_; }

    // The cookies for an address ("host/path", "http://host/path" or "https://..."), HttpOnly
    // cookies included, as a cookie text.
    std::string stored_cookies(std::string_view address) const;

    // One cookie as the answer from url would have set it with this Set-Cookie value; saved at
    // once. False when the value is not a cookie or its Domain does not cover the host of url.
    bool add_cookie(std::string_view url, std::string_view set_cookie);

    // Every Set-Cookie line of a raw header block, stored for "http://" + host.
    void store_received_cookies(std::string_view raw_headers, std::string_view host);

    // Writes the jar file from the cookies in memory; a failure when file_ok() is not, or when
    // the write cannot finish, and the jar is then left as it was. The jar holds the old or the
    // new cookies at every moment, and a symbolic link stays a link to the file it names.
    Result<> save();

  private:
    CurlShare& share_;
    std::filesystem::path jar_;
    std::mutex saving_;
};

}  // namespace picmove::net
