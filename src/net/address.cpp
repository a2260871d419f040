#include "net/address.h"

#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "base/text/text_pieces.h"

namespace picmove::net {
namespace {

// The leading digits after the first ":" of a host text, as WinINet read them; no digits or 0
// means the default port.
std::optional<int> port_of(std::string_view host_text, int default_port) {
    // "a.com" and "a.com:" both give the default port, "a.com:8080x" gives 8080, and "a.com:70000"
    // gives no port at all, which makes the whole address invalid.
    const std::size_t colon = host_text.find(':');
    if (colon == std::string_view::npos) {
        return default_port;
    }
    long port = 0;
    for (std::size_t i = colon + 1; i < host_text.size(); ++i) {
        const char c = host_text[i];
        if (c < '0' || c > '9') {
            break;
        }
        port = port * 10 + (c - '0');
        // Tested after each digit, so a long run of digits ends here before the number can
        // overflow.
        if (port > 65535) {
            return std::nullopt;
        }
    }
    return port == 0 ? default_port : static_cast<int>(port);
}

std::string host_without_port(std::string_view host_text) {
    return base::fold_case(host_text.substr(0, host_text.find(':')));
}

// The path starts at the first "/" at or after the host. The search for the host begins where
// the host begins: a short host such as "h" would otherwise be found inside "http://".
std::string path_after_host(std::string_view address, std::string_view host,
                            std::size_t host_start) {
    std::size_t at = base::find_text_folded(address, host, host_start);
    if (at == std::string_view::npos) {
        at = host_start;
    }
    const std::size_t slash = base::find_text(address, "/", at);
    return slash == std::string_view::npos ? std::string("/") : std::string(address.substr(slash));
}

// Both requests finish the same way once they have cut out the host text (host and any port) and
// know where the host begins in the address.
std::optional<AddressParts> parts_of_host(std::string_view address, std::string_view host_text,
                                          std::size_t host_start, bool secure) {
    AddressParts parts;
    parts.secure = secure;
    const auto port = port_of(host_text, secure ? 443 : 80);
    parts.host = host_without_port(host_text);
    // A port out of range and an empty host both reject the address; a missing port does not,
    // since port_of has filled in the default.
    if (!port || parts.host.empty()) {
        return std::nullopt;
    }
    parts.port = *port;
    parts.path = path_after_host(address, parts.host, host_start);
    return parts;
}

// The second byte of a GBK pair may be an ASCII letter or a backslash, but never "/", which is
// 0x2F and lies below this range.
bool is_gbk_trail_byte(unsigned char c) {
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// The bytes the character at the start of rest takes: four for a GB18030 four-byte character,
// two for a double-byte one, else one.
std::size_t character_length(std::string_view rest) {
    if (base::starts_four_byte_character(rest)) {
        return 4;
    }
    return rest.size() >= 2 && base::is_gbk_lead_byte(static_cast<unsigned char>(rest[0])) &&
                   is_gbk_trail_byte(static_cast<unsigned char>(rest[1]))
               ? 2
               : 1;
}

void append_escaped(std::string& url, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0xD6 would be negative and give a negative index
        // into kHex.
        const auto c = static_cast<unsigned char>(byte);
        url += '%';
        url += kHex[c >> 4];
        url += kHex[c & 0x0F];
    }
}

}  // namespace

std::optional<AddressParts> split_timed_address(std::string_view address) {
    bool secure = false;
    std::size_t start = 0;
    const std::size_t http = base::find_text_folded(address, "http://");
    const std::size_t https = base::find_text_folded(address, "https://");
    if (https != std::string_view::npos && (http == std::string_view::npos || https < http)) {
        secure = true;
        start = https + 8;
    } else if (http != std::string_view::npos) {
        start = http + 7;
    }
    const std::size_t end = base::find_text(address, "/", start);
    const std::string_view host_text =
        address.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    return parts_of_host(address, host_text, start, secure);
}

std::optional<AddressParts> split_direct_address(std::string_view address) {
    std::string lower = base::fold_case(address);
    const bool secure = lower.substr(0, 5) == "https";
    if (lower.empty() || lower.back() != '/') {
        lower += '/';
    }
    std::size_t start = 0;
    std::string host_text;
    if (lower.starts_with("https://")) {
        start = 8;
        host_text = base::text_between(lower, "https://", "/");
    } else {
        const std::size_t http = base::find_text(lower, "http://");
        if (http != std::string::npos) {
            start = http + 7;
        } else {
            lower.insert(0, "http://");
        }
        host_text = base::text_between(lower, "http://", "/");
    }
    return parts_of_host(address, host_text, start, secure);
}

bool has_web_scheme(std::string_view address) {
    const std::string scheme = base::fold_case(address.substr(0, 8));
    return scheme.starts_with("http://") || scheme == "https://";
}

std::string curl_url(const AddressParts& parts, PathBytes bytes) {
    std::string url = parts.secure ? "https://" : "http://";
    url += parts.host;
    url += ':';
    url += std::to_string(parts.port);
    const std::string_view path = parts.path;
    for (std::size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        const std::size_t length = character_length(path.substr(i));
        if (length > 1) {
            const std::string_view character = path.substr(i, length);
            std::string utf8;
            if (bytes == PathBytes::utf8) {
                utf8 = base::gbk_to_utf8(character);
            }
            // A conversion that failed shows as "?", which no real character gives.
            const bool converted = !utf8.empty() && utf8.find('?') == std::string::npos;
            append_escaped(url, converted ? std::string_view(utf8) : character);
            i += length;
        } else {
            if (c <= 0x20 || c >= 0x7F) {
                append_escaped(url, path.substr(i, 1));
            } else {
                url += static_cast<char>(c);
            }
            ++i;
        }
    }
    return url;
}

}  // namespace picmove::net
