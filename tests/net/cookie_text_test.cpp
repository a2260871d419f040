/*
 * Checks the functions that work on cookies as plain text: two ways of collecting them from
 * response headers, and the merge of received cookies into a held text. The strict and the full
 * collection differ in which Set-Cookie lines they accept, and their tables show this on similar
 * input.
 */
#include "net/cookie_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace picmove::net {
namespace {

struct Case {
    std::string input;
    std::string expected;
};

// A cookie counts only when it has a value and a ";" after it, so neither "a=;" nor a bare "b=1"
// is collected. The header name must match in case.
TEST(CookieText, StrictCollection) {
    const std::vector<Case> cases = {
        {"HTTP/1.1 200 OK\r\nSet-Cookie: a=; path=/\r\nSet-Cookie: b=1\r\n\r\n", ""},
        {"HTTP/1.1 200 OK\r\nSet-Cookie: c=2; path=/\r\n\r\n", "c=2"},
        {"Set-Cookie:  c=2 ; path=/\r\nX: y\r\nSet-Cookie: d=4;\r\n", "c=2; d=4"},
        {"set-cookie: e=5; path=/\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strict_collection(c.input, "Set-Cookie:"), c.expected) << c.input;
    }
    // The two gates: without "Set-Cookie:" the timed request collects nothing.
    const std::string only_v2 = "Set-Cookie2: v=1; x\r\nSet-Cookie: w=2; path=/";
    EXPECT_EQ(strict_collection("Set-Cookie2: v=1; x\r\n", "Set-Cookie:"), "");
    EXPECT_EQ(strict_collection(only_v2, "Set-Cookie"), "w=2");
}

// Takes what the strict collection drops: a line without ";" and a cookie with an empty value.
TEST(CookieText, FullCollection) {
    const std::vector<Case> cases = {
        {"HTTP/1.1 200 OK\r\nSet-Cookie: b=1\r\n\r\n", "b=1"},
        {"HTTP/1.1 200 OK\r\nSet-Cookie: a=; path=/\r\n\r\n", "a="},
        {"Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\nSet-Cookie: c=3; HttpOnly\r\n",
         "a=1; b=2; c=3"},
        {"HTTP/1.1 200 OK\r\nContent-Type: x\r\n\r\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(full_collection(c.input), c.expected) << c.input;
    }
}

// Received cookies come first, followed by the held ones they did not replace. The value "deleted"
// removes a cookie, and a repeated name appears once.
TEST(CookieText, Merge) {
    struct MergeCase {
        std::string held, received, expected;
    };
    // The full-width space literal is split before the "2" because a hex escape would otherwise
    // swallow that digit.
    const std::vector<MergeCase> cases = {
        {"a=1; b=2", "b=3", "b=3; a=1"},
        {"a=1; b=2", "b=deleted", "a=1"},
        {"a=1", "", "a=1"},
        {"", "", ""},
        {"a = 1 ;b=2", "", "a=1; b=2"},
        {"", "a=1;a=1", "a=1"},
        {"x=1", "y=2; z=3", "y=2; z=3; x=1"},
        // Names compare with their case; a full-width space goes like an ASCII one.
        {"A=1; b=\xA1\xA1"
         "2",
         "a=9", "a=9; A=1; b=2"},
        {"flag; a=1", "flag", "flag; a=1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cookie_merge(c.held, c.received), c.expected) << c.held << " + " << c.received;
    }
}

}  // namespace
}  // namespace picmove::net
