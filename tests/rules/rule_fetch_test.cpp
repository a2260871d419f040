/*
 * Fetches rule lists from a scripted local HTTP server and checks the entries and the error text
 * that come back. The server is scripted first, then asked through a Network, and its recorded
 * requests show what was sent. Entries arrive split but still in Base64; decoding them is a later
 * step.
 */
#include "rules/rule_fetch.h"

#include <gtest/gtest.h>

#include "net/network.h"
#include "rules/rule_list.h"
#include "support/recording_server.h"

namespace picmove::rules {
namespace {

using Entries = std::vector<std::string>;

test::ScriptedAnswer answer(int status, std::string body, bool drop_connection = false) {
    test::ScriptedAnswer scripted;
    scripted.status = status;
    scripted.body = std::move(body);
    scripted.drop_connection = drop_connection;
    return scripted;
}

TEST(RuleFetch, AnswersThatAreNotRuleLists) {
    struct Case {
        const char* name;
        test::ScriptedAnswer answer;
        Entries entries;
        const char* error = "";
    };
    // In this table an error text goes with an answer that yields no entry: the 404 page has a
    // body and so counts as a list of one, while the 503 without a body reports its status. The
    // list with the zero byte needs its length of 15 given, as a plain literal would end at that
    // byte.
    const std::vector<Case> cases = {
        {"an error page is one entry",
         answer(404, "<html>Not Found</html>"),
         {"<html>Not Found</html>"}},
        {"a zero byte ends the list",
         answer(200, std::string("YQ==.Yg==\0.Yw==", 15)),
         {"YQ==", "Yg=="}},
        {"a dot inside a GBK character does not split",
         answer(200, "a\x81.b.c."),
         {"a\x81.b", "c"}},
        {"an empty answer gives no rule", answer(200, ""), {}, "答复里没有规则"},
        {"an empty error page gives no rule", answer(503, ""), {}, "服务器答复 HTTP 503"},
        {"a dropped connection gives no rule",
         answer(200, "", true),
         {},
         "服务器没有答复就断开了连接，错误 52"},
    };
    auto server = test::RecordingServer::start_http();
    net::Network network({});
    for (const auto& c : cases) {
        server->script("/move/logo311.php", {c.answer});
        const FetchedRules fetched = fetch_rule_list(network, server->url("/move"), "id");
        EXPECT_EQ(fetched.entries, c.entries) << c.name;
        EXPECT_EQ(fetched.error, c.error) << c.name;
    }
}

TEST(RuleFetch, ClientIdentifierStaysOneQueryValue) {
    auto server = test::RecordingServer::start_http();
    server->script("/move/logo311.php", {answer(200, "YQ==")});
    net::Network network({});
    const FetchedRules fetched = fetch_rule_list(network, server->url("/move"), "a b&c=1");
    EXPECT_EQ(fetched.entries, Entries{"YQ=="});
    const auto requests = server->requests();
    // Asserted because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    // Left as it is, the & would end the value and start a second parameter named c.
    EXPECT_EQ(requests[0].target, "/move/logo311.php?un=a%20b%26c%3D1");
    EXPECT_EQ(requests[0].method, "GET");
}

TEST(RuleFetch, UnreachableServiceGivesNoRule) {
    int port = 0;
    {
        // The server lives only for this block, which yields a port number that nothing listens on
        // once it is gone.
        auto server = test::RecordingServer::start_http();
        port = server->port();
    }
    net::Network network({});
    const FetchedRules fetched =
        fetch_rule_list(network, "http://127.0.0.1:" + std::to_string(port) + "/move", "id");
    EXPECT_TRUE(fetched.entries.empty());
    EXPECT_EQ(fetched.error, "连不上服务器，错误 7");
}

}  // namespace
}  // namespace picmove::rules
