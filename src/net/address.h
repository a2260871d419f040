#pragma once

// How the requests cut an address into the host to connect to, its port and the path to ask
// for. The timed request and the direct request cut differently; both keep the query in the
// path and hand the path on byte for byte.

#include <optional>
#include <string>
#include <string_view>

namespace picmove::net {

struct AddressParts {
    std::string host;  // lower case, without port
    int port = 80;
    std::string path;  // from the first "/" after the host to the end; "/" when there is none
    bool secure = false;
};

// "http://" (exact case) or "https://" or no scheme at all. A port text that holds no number
// means the scheme's port. Fails on an empty host or a port above 65535.
std::optional<AddressParts> split_timed_address(std::string_view address);

// Any letter case; "https" as the first five letters makes the request secure, and an address
// without "http://" anywhere in it counts as http.
std::optional<AddressParts> split_direct_address(std::string_view address);

// The address handed to libcurl: scheme, host and port, then the path with control bytes,
// spaces and bytes above 0x7E percent-encoded (GBK paths reach the server as %XX).
std::string curl_url(const AddressParts& parts);

}  // namespace picmove::net
