#include "net/address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace picmove::net {
namespace {

struct Case {
    std::string address;
    std::optional<AddressParts> expected;
};

void expect_split(const std::vector<Case>& cases,
                  std::optional<AddressParts> (*split)(std::string_view)) {
    for (const auto& c : cases) {
        const auto parts = split(c.address);
        ASSERT_EQ(parts.has_value(), c.expected.has_value()) << c.address;
        if (!parts) {
            continue;
        }
        EXPECT_EQ(parts->host, c.expected->host) << c.address;
        EXPECT_EQ(parts->port, c.expected->port) << c.address;
        EXPECT_EQ(parts->path, c.expected->path) << c.address;
        EXPECT_EQ(parts->secure, c.expected->secure) << c.address;
    }
}

TEST(AddressSplitting, TimedRequest) {
    expect_split(
        {
            {"http://Img.Example.COM:8080/a/b.jpg?x=1",
             AddressParts{"img.example.com", 8080, "/a/b.jpg?x=1", false}},
            {"img.example.com/a.jpg", AddressParts{"img.example.com", 80, "/a.jpg", false}},
            {"http://img.example.com", AddressParts{"img.example.com", 80, "/", false}},
            {"http://img.example.com?x=1", AddressParts{"img.example.com?x=1", 80, "/", false}},
            {"https://img.example.com/p.png", AddressParts{"img.example.com", 443, "/p.png", true}},
            {"https://img.example.com:8443", AddressParts{"img.example.com", 8443, "/", true}},
            // A host that also stands inside the scheme is looked for where the host begins.
            {"http://h/x.jpg", AddressParts{"h", 80, "/x.jpg", false}},
            // The path keeps its letter case and every byte, GBK included.
            {"http://a.cn/\xCD\xBC/X Y.JPG", AddressParts{"a.cn", 80, "/\xCD\xBC/X Y.JPG", false}},
            {"http://a.cn:/x", AddressParts{"a.cn", 80, "/x", false}},
            {"http://a.cn:70000/x", std::nullopt},
            {"http:///x", std::nullopt},
            {"", std::nullopt},
        },
        &split_timed_address);
}

TEST(AddressSplitting, DirectRequest) {
    expect_split(
        {
            {"HTTPS://H.Example.com/x", AddressParts{"h.example.com", 443, "/x", true}},
            {"https://h.example.com:8443", AddressParts{"h.example.com", 8443, "/", true}},
            {"http://h.example.com:8080/A/B?Q=1",
             AddressParts{"h.example.com", 8080, "/A/B?Q=1", false}},
            {"h.example.com/x", AddressParts{"h.example.com", 80, "/x", false}},
            {"Http://H.example.com", AddressParts{"h.example.com", 80, "/", false}},
            // "https" as the first five letters is enough to be secure on 443.
            {"httpsite.example.com/x", AddressParts{"httpsite.example.com", 443, "/x", true}},
            {"http://:80/x", std::nullopt},
        },
        &split_direct_address);
}

TEST(AddressSplitting, CurlUrlEncodesOnlyBytesOutsidePrintableAscii) {
    EXPECT_EQ(curl_url({"a.cn", 80, "/\xCD\xBC/x y.jpg?q=1&r=%41", false}),
              "http://a.cn:80/%CD%BC/x%20y.jpg?q=1&r=%41");
    EXPECT_EQ(curl_url({"a.cn", 443, "/", true}), "https://a.cn:443/");
}

}  // namespace
}  // namespace picmove::net
