#include "net/address.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace picmove::net {
namespace {

// An empty expected value means the splitter must refuse the address.
struct SplitCase {
    std::string address;
    std::optional<AddressParts> expected;
};

// Takes the splitter as a function pointer so that both tables share the same checks. A mismatch
// between refused and accepted ends the helper at once, because the parts could not be compared.
void expect_split(const std::vector<SplitCase>& cases,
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

// Hosts come out in lower case, and a missing path becomes "/". An empty port, as in "a.cn:",
// falls back to the scheme's 80, while 70000 is beyond the highest port, 65535, and refuses the
// whole address.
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

// The scheme is a scheme in any letter case, and both requests then cut the address alike.
TEST(AddressSplitting, SchemeInAnyLetterCase) {
    const std::vector<SplitCase> cases = {
        {"HTTP://127.0.0.1:8080/x.tif", AddressParts{"127.0.0.1", 8080, "/x.tif", false}},
        {"Https://Img.Example.com/p.png", AddressParts{"img.example.com", 443, "/p.png", true}},
        {"hTTp://h:81/A/B?Q=1", AddressParts{"h", 81, "/A/B?Q=1", false}},
        {"HTTPS://h.cn:8443", AddressParts{"h.cn", 8443, "/", true}},
        {"hTtPs://T/x.jpg", AddressParts{"t", 443, "/x.jpg", true}},
        {"HTTP://a.cn/\xCD\xBC/X.JPG", AddressParts{"a.cn", 80, "/\xCD\xBC/X.JPG", false}},
        {"HTTP:///x", std::nullopt},
    };
    expect_split(cases, &split_timed_address);
    expect_split(cases, &split_direct_address);
}

// The scheme is recognised in any letter case and the host is lowered, but path and query keep
// their case, as "/A/B?Q=1" shows.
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

// The port is written out even when it is the scheme's default. A "%41" already in the path stays
// as it is, because encoding its "%" again would change the address.
TEST(AddressSplitting, CurlUrlEncodesOnlyBytesOutsidePrintableAscii) {
    EXPECT_EQ(curl_url({"a.cn", 80, "/\xCD\xBC/x y.jpg?q=1&r=%41", false}, PathBytes::gbk),
              "http://a.cn:80/%CD%BC/x%20y.jpg?q=1&r=%41");
    EXPECT_EQ(curl_url({"a.cn", 443, "/", true}, PathBytes::gbk), "https://a.cn:443/");
}

// Double-byte characters go whole, "\" and "|" as second bytes included, as GBK bytes or as UTF-8.
TEST(AddressSplitting, CurlUrlPathCharacters) {
    struct Case {
        const char* name;
        std::string path;
        std::string gbk;
        std::string utf8;
    };
    const Case cases[] = {
        {"運動: second byte \\, then a second byte in the lead range", "/p/\xDF\x5C\x84\xD3.jpg",
         "/p/%DF%5C%84%D3.jpg", "/p/%E9%81%8B%E5%8B%95.jpg"},
        {"東: second byte |, in the query", "/a.jpg?n=\x96\x7C&m=1", "/a.jpg?n=%96%7C&m=1",
         "/a.jpg?n=%E6%9D%B1&m=1"},
        {"丂: second byte @", "/\x81\x40.png", "/%81%40.png", "/%E4%B8%82.png"},
        {"a user-defined code goes as its private-use character", "/\xA2\xA0x", "/%A2%A0x",
         "/%EE%96%85x"},
        {"ǹ, which code page 936 lacks, and 😀 in four bytes", "/\xA8\xBF\x94\x39\xFC\x36.jpg",
         "/%A8%BF%94%39%FC%36.jpg", "/%C7%B9%F0%9F%98%80.jpg"},
        {"a four-byte character cut short", "/\x94\x39\xFC", "/%949%FC", "/%949%FC"},
        {"a lead byte before \"/\" stands alone", "/\xB9/\xFF\x80 %41", "/%B9/%FF%80%20%41",
         "/%B9/%FF%80%20%41"},
        {"a lead byte at the end", "/x\xB9", "/x%B9", "/x%B9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AddressParts parts{"a.cn", 80, c.path, false};
        EXPECT_EQ(curl_url(parts, PathBytes::gbk), "http://a.cn:80" + c.gbk);
        EXPECT_EQ(curl_url(parts, PathBytes::utf8), "http://a.cn:80" + c.utf8);
    }
}

}  // namespace
}  // namespace picmove::net
