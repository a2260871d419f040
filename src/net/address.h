#pragma once

// How the requests cut an address into the host to connect to, its port and the path to ask
// for, and how the path is written for libcurl. The timed request and the direct request cut
// differently; both keep the query in the path.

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

// "http://" or "https://" in any letter case, or no scheme at all. A port text that holds no
// number means the scheme's port. Fails on an empty host or a port above 65535.
std::optional<AddressParts> split_timed_address(std::string_view address);

// Any letter case; "https" as the first five letters makes the request secure, and an address
// without "http://" anywhere in it counts as http.
std::optional<AddressParts> split_direct_address(std::string_view address);

// Whether the address begins with "http://" or "https://", in any letter case.
bool has_web_scheme(std::string_view address);

// How the characters of a path outside ASCII travel.
enum class PathBytes {
    gbk,   // the GBK bytes, as WinINet sent them
    utf8,  // converted to UTF-8 first, as WinHTTP's request object sent them
};

// The address handed to libcurl: scheme, host and port, then the path with control bytes,
// spaces, bytes above 0x7E and every byte of a double-byte or four-byte character
// percent-encoded. A GBK character whose second byte is "\" or "|" thus reaches the server whole;
// a "%" already in the path stays as it is. The characters are read as the package text holds
// them, as GB18030: one that code page 936 lacks goes as its UTF-8 too, a user-defined code as
// its private-use character.
std::string curl_url(const AddressParts& parts, PathBytes bytes);

}  // namespace picmove::net
