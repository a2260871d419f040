#include "net/cookie_text.h"

#include <algorithm>
#include <vector>

#include "base/text/gbk_search.h"
#include "base/text/text_pieces.h"

namespace picmove::net {
namespace {

std::string without_spaces(std::string_view text) {
    return base::replace_all(base::replace_all(text, " ", ""), "\xA1\xA1", "");
}

std::string item_name(std::string_view item) {
    return base::trim_spaces(item.substr(0, base::find_text(item, "=")));
}

std::string join(const std::vector<std::string>& items) {
    std::string joined;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            joined += "; ";
        }
        joined += items[i];
    }
    return joined;
}

}  // namespace

std::string strict_collection(std::string_view raw_headers, std::string_view gate) {
    std::string cookies;
    if (!base::contains(raw_headers, gate)) {
        return cookies;
    }
    for (const auto& line : base::split(raw_headers, "\r\n")) {
        if (!base::contains(line, "Set-Cookie") || base::text_between(line, "=", ";").empty()) {
            continue;
        }
        if (!cookies.empty()) {
            cookies += "; ";
        }
        cookies += base::trim_spaces(base::text_between(line, "Set-Cookie:", ";"));
    }
    return cookies;
}

std::string full_collection(std::string_view raw_headers) {
    std::string cookies;
    for (const auto& line : base::split(raw_headers, "\r\n")) {
        if (!base::contains(line, "Set-Cookie")) {
            continue;
        }
        const std::string piece = base::contains(line, ";")
                                      ? base::text_between(line, "Set-Cookie:", ";")
                                      : base::replace_all_folded(line, "Set-Cookie:", "");
        cookies += base::trim_spaces(piece);
        cookies += "; ";
    }
    if (!cookies.empty()) {
        cookies.resize(cookies.size() - 2);
    }
    return cookies;
}

std::string cookie_merge(std::string_view held, std::string_view received) {
    const auto held_items = base::split(without_spaces(held), ";");
    auto items = base::split(without_spaces(received), ";");
    std::vector<std::string> received_names;
    for (const auto& item : items) {
        received_names.push_back(item_name(item));
    }
    for (const auto& item : held_items) {
        if (std::find(received_names.begin(), received_names.end(), item_name(item)) ==
            received_names.end()) {
            items.push_back(item);
        }
    }
    std::vector<std::string> kept;
    for (const auto& item : items) {
        if (!item.ends_with("=deleted")) {
            kept.push_back(item);
        }
    }
    std::vector<std::string> unique;
    for (const auto& item : base::split(join(kept), "; ")) {
        if (std::find(unique.begin(), unique.end(), item) == unique.end()) {
            unique.push_back(item);
        }
    }
    return join(unique);
}

}  // namespace picmove::net
