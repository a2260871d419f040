// The cookies of an answer's Set-Cookie lines, collected the careful way and the full way, and
// merged into a held cookie text.

#include <algorithm>
#include <string>
#include <vector>

#include "base/text/text_pieces.h"
#include "fuzz_input.h"
#include "net/cookie_text.h"

namespace picmove::fuzz {
namespace {

bool is_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Cookie names and values are ASCII. In other bytes GBK decides which bytes pair up, and a lead
// byte at the end of an item takes the separator after it.
void check_merged(const std::string& merged) {
    if (!is_ascii(merged)) {
        return;
    }
    const std::vector<std::string> items = base::split(merged, "; ");
    for (std::size_t i = 0; i < items.size(); ++i) {
        require(items[i].find(' ') == std::string::npos, "a merged item holds no space");
        require(!items[i].ends_with("=deleted"), "a deleted cookie is not kept");
        for (std::size_t j = 0; j < i; ++j) {
            require(items[i] != items[j], "a merged item stands once");
        }
    }
    // An empty item, which a held text such as "a=1;;" brings along, may end the text in a
    // separator that the next merge leaves out.
    if (!merged.ends_with("; ") &&
        std::none_of(items.begin(), items.end(), [](const auto& item) { return item.empty(); })) {
        require(net::cookie_merge(merged, "") == merged, "merging nothing keeps the held text");
    }
}

}  // namespace
}  // namespace picmove::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace picmove;
    const std::vector<std::string_view> fields = fuzz::input_fields(data, size, 3);
    const std::string_view held = fields[0];
    const std::string_view received = fields[1];
    const std::string_view headers = fields[2];

    const std::string timed = net::strict_collection(headers, "Set-Cookie:");
    const std::string com = net::strict_collection(headers, "Set-Cookie");
    const std::string full = net::full_collection(headers);
    fuzz::check_merged(net::cookie_merge(held, received));
    for (const std::string* collected : {&timed, &com, &full}) {
        fuzz::check_merged(net::cookie_merge(held, *collected));
    }
    return 0;
}
