#pragma once

// One cookie of the cookie store, the parsing of a Set-Cookie value into one, the store's line
// format (a line of a Netscape cookie jar, as libcurl reads and writes it) and the rule that
// decides which cookies go with a request.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/address.h"

namespace picmove::net {

struct StoredCookie {
    std::string domain;  // lower case, without a leading "."
    bool include_subdomains = false;
    std::string path = "/";
    bool secure = false;
    bool http_only = false;
    std::int64_t expires = 0;  // Unix time; 0: ends with the process
    std::string name;
    std::string value;
};

// A Set-Cookie value ("name=value; Path=/; HttpOnly ...") as the answer from url would set
// it. Fails without "=" in the first item, or when the Domain attribute does not cover the
// host of url.
std::optional<StoredCookie> parse_set_cookie(std::string_view url, std::string_view set_cookie,
                                             std::int64_t now);

std::string to_jar_line(const StoredCookie& cookie);
std::optional<StoredCookie> parse_jar_line(std::string_view line);

// Host, path, expiry and the secure flag, the way libcurl chooses the cookies it sends.
bool cookie_matches(const StoredCookie& cookie, const AddressParts& address, std::int64_t now);

}  // namespace picmove::net
