#include "net/stored_cookie.h"

#include <curl/curl.h>

#include <charconv>
#include <vector>

#include "base/text/gbk_search.h"

namespace picmove::net {
namespace {

std::string trimmed(std::string_view text) {
    std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    std::size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string_view path_without_query(std::string_view path) {
    return path.substr(0, path.find_first_of("?#"));
}

// The directory of the request path: where a cookie without a Path attribute applies.
std::string default_path(std::string_view request_path) {
    // The query goes first, so that a slash inside it is not taken for a directory:
    // "/a/b.jpg?u=/x" gives "/a". A file directly under the root, such as "/b.jpg", has its last
    // slash at 0 and gives "/".
    const std::string_view path = path_without_query(request_path);
    const std::size_t last = path.rfind('/');
    if (path.empty() || path.front() != '/' || last == 0 || last == std::string_view::npos) {
        return "/";
    }
    return std::string(path.substr(0, last));
}

// The character before the matching tail must be a dot: "example.com" covers "img.example.com" but
// not "badexample.com". The size test comes first because it keeps the index from going below
// zero.
bool domain_covers(std::string_view domain, std::string_view host) {
    return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                              host[host.size() - domain.size() - 1] == '.');
}

bool is_loopback(std::string_view host) {
    return host == "localhost" || host == "127.0.0.1" || host == "::1" || host == "[::1]";
}

}  // namespace

std::optional<StoredCookie> parse_set_cookie(std::string_view url, std::string_view set_cookie,
                                             std::int64_t now) {
    const auto address = split_direct_address(url);
    if (!address) {
        return std::nullopt;
    }
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= set_cookie.size()) {
        const std::size_t end = set_cookie.find(';', start);
        items.push_back(trimmed(set_cookie.substr(start, end - start)));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    const std::size_t equals = items.front().find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    StoredCookie cookie;
    cookie.name = trimmed(std::string_view(items.front()).substr(0, equals));
    cookie.value = trimmed(std::string_view(items.front()).substr(equals + 1));
    if (cookie.name.empty()) {
        return std::nullopt;
    }
    cookie.domain = address->host;
    cookie.path = default_path(address->path);
    std::optional<std::int64_t> max_age;
    for (std::size_t i = 1; i < items.size(); ++i) {
        const std::string& item = items[i];
        const std::size_t eq = item.find('=');
        const std::string key = base::fold_case(trimmed(std::string_view(item).substr(0, eq)));
        const std::string value = eq == std::string::npos
                                      ? std::string()
                                      : trimmed(std::string_view(item).substr(eq + 1));
        if (key == "domain" && !value.empty()) {
            std::string domain = base::fold_case(value);
            if (domain.front() == '.') {
                domain.erase(0, 1);
            }
            if (!domain_covers(domain, address->host)) {
                return std::nullopt;
            }
            cookie.domain = domain;
            cookie.include_subdomains = true;
        } else if (key == "path" && value.starts_with('/')) {
            cookie.path = value;
        } else if (key == "expires") {
            const time_t when = curl_getdate(value.c_str(), nullptr);
            if (when != -1 && !max_age) {
                cookie.expires = when <= 0 ? 1 : when;
            }
        } else if (key == "max-age") {
            std::int64_t seconds = 0;
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (error == std::errc() && end == value.data() + value.size()) {
                max_age = seconds;
                cookie.expires = seconds <= 0 ? 1 : now + seconds;
            }
        } else if (key == "secure") {
            cookie.secure = true;
        } else if (key == "httponly") {
            cookie.http_only = true;
        }
    }
    return cookie;
}

// The fields are domain, subdomain flag, path, secure flag, expiry, name and value. A session
// cookie for one host reads "example.com", FALSE, "/", FALSE, 0, then its name and value, with
// tabs between.
std::string to_jar_line(const StoredCookie& cookie) {
    std::string line;
    if (cookie.http_only) {
        line += "#HttpOnly_";
    }
    if (cookie.include_subdomains) {
        line += '.';
    }
    line += cookie.domain;
    line += cookie.include_subdomains ? "\tTRUE\t" : "\tFALSE\t";
    line += cookie.path;
    line += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(cookie.expires);
    line += '\t';
    line += cookie.name;
    line += '\t';
    line += cookie.value;
    return line;
}

std::optional<StoredCookie> parse_jar_line(std::string_view line) {
    StoredCookie cookie;
    constexpr std::string_view kHttpOnly = "#HttpOnly_";
    if (line.starts_with(kHttpOnly)) {
        cookie.http_only = true;
        line.remove_prefix(kHttpOnly.size());
    } else if (line.starts_with('#')) {
        return std::nullopt;
    }
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (fields.size() < 6) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            return std::nullopt;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    cookie.domain = base::fold_case(fields[0]);
    if (cookie.domain.starts_with('.')) {
        cookie.domain.erase(0, 1);
    }
    cookie.include_subdomains = fields[1] == "TRUE";
    cookie.path = std::string(fields[2]);
    cookie.secure = fields[3] == "TRUE";
    const auto [end, error] =
        std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), cookie.expires);
    if (error != std::errc() || cookie.domain.empty()) {
        return std::nullopt;
    }
    cookie.name = std::string(fields[5]);
    cookie.value = std::string(fields[6]);
    return cookie;
}

bool cookie_matches(const StoredCookie& cookie, const AddressParts& address, std::int64_t now) {
    // A cookie expires at its very second: expires equal to now no longer matches.
    if (cookie.expires != 0 && cookie.expires <= now) {
        return false;
    }
    // A secure cookie also goes over plain http when the host is this machine itself.
    if (cookie.secure && !address.secure && !is_loopback(address.host)) {
        return false;
    }
    const bool host_ok = cookie.include_subdomains ? domain_covers(cookie.domain, address.host)
                                                   : cookie.domain == address.host;
    if (!host_ok) {
        return false;
    }
    const std::string_view path = path_without_query(address.path);
    if (!path.starts_with(cookie.path)) {
        return false;
    }
    // The prefix must end at a path boundary: "/a" matches "/a" and "/a/b" but not "/ab". Equal
    // sizes are tested first, so the index stays inside the path.
    return path.size() == cookie.path.size() || cookie.path.ends_with('/') ||
           path[cookie.path.size()] == '/';
}

}  // namespace picmove::net
