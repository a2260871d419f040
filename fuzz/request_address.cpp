// A picture address cut for the timed and the direct request, and the address handed to libcurl.

#include <string>

#include "base/text/gbk_search.h"
#include "fuzz_input.h"
#include "net/address.h"

namespace picmove::fuzz {
namespace {

void check_parts(const net::AddressParts& parts) {
    require(!parts.host.empty(), "a host to connect to");
    // Folding the host again must change nothing, which also covers bytes that are not ASCII
    // letters.
    require(base::fold_case(parts.host) == parts.host, "the host is in lower case");
    require(parts.port >= 0 && parts.port <= 65535, "a port number");
    require(parts.path.starts_with('/'), "the path starts with a slash");
    for (const auto bytes : {net::PathBytes::gbk, net::PathBytes::utf8}) {
        const std::string url = net::curl_url(parts, bytes);
        const std::string front =
            (parts.secure ? "https://" : "http://") + parts.host + ":" + std::to_string(parts.port);
        require(url.starts_with(front + "/"), "scheme, host and port, then the path");
        // Starts at the slash after the port, so the host is not checked here. The allowed bytes
        // are 0x21 to 0x7E, which rules out spaces, control characters and every byte of a GBK or
        // UTF-8 character left unescaped.
        for (std::size_t i = front.size(); i < url.size(); ++i) {
            const auto c = static_cast<unsigned char>(url[i]);
            require(c > 0x20 && c < 0x7F, "the path travels as printable ASCII");
        }
    }
}

}  // namespace
}  // namespace picmove::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace picmove;
    const std::string_view address = fuzz::input_text(data, size);
    // An address that is refused passes; only one that is cut into parts has to keep the rules
    // above.
    if (const auto parts = net::split_timed_address(address)) {
        fuzz::check_parts(*parts);
    }
    if (const auto parts = net::split_direct_address(address)) {
        fuzz::check_parts(*parts);
    }
    return 0;
}
