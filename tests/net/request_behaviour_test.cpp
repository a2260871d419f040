// Time limits, cancellation, redirects, TLS, proxies and connection reuse of the requests.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

#include "base/text/base64.h"
#include "net/com_request.h"
#include "net/direct_request.h"
#include "net/network.h"
#include "net/timed_request.h"
#include "net_test_helpers.h"
#include "support/raw_listener.h"
#include "support/recording_server.h"
#include "support/system/loopback_socket.h"
#include "support/system/platform.h"
#include "support/wait_until.h"

namespace picmove::net {
namespace {

using namespace std::chrono_literals;
using testing::answer;

// The delay is chosen by the caller to outlast what it tests: 4 s against a time limit of 1 s, 5 s
// against a cancellation. A request that simply waited for "late" would therefore miss the upper
// bound of its test.
test::ScriptedAnswer slow_answer(std::chrono::milliseconds delay) {
    test::ScriptedAnswer slow = answer("late");
    slow.delay = delay;
    return slow;
}

// 6 pieces with 300 ms before each: every wait is short, the whole answer takes 1.8 s.
test::ScriptedAnswer trickling_answer() {
    // Against a limit of 1 second, the whole answer is 0.8 s too long while each single wait is
    // 0.7 s short of it. That gap lets the same answer tell a limit on the whole exchange from a
    // limit on each wait.
    test::ScriptedAnswer trickle = answer(std::string(6000, 'p'));
    trickle.pieces = 6;
    trickle.piece_delay = 300ms;
    return trickle;
}

// A listening socket on 127.0.0.1 that never accepts and whose queue is full: a connection to
// it waits in its connect phase until a limit ends it.
class FullListener {
  public:
    FullListener() {
        listener_ = test::listen_on_loopback(0, port_);
        EXPECT_NE(listener_, test::kNoSocket);
        for (int i = 0; i < 3; ++i) {
            fillers_.push_back(test::begin_connecting_to_loopback(port_));
        }
    }
    ~FullListener() {
        for (const test::Socket filler : fillers_) {
            test::close_socket(filler);
        }
        test::close_socket(listener_);
    }
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    test::Socket listener_ = test::kNoSocket;
    int port_ = 0;
    std::vector<test::Socket> fillers_;
};

// Each path's own time limit of one second against an answer that never comes, one that comes
// slowly and a connection that cannot be made: the timed path's limit covers the whole exchange,
// the COM path's each wait unless it is given a limit for the whole. What ended each request is
// told by its failure; the bound on how long one may take only catches a limit that never ends
// it, far beyond any limit here.
TEST(RequestLimits, EachPathsTimeLimitEndsTheRequestWithItsReason) {
    auto server = test::RecordingServer::start_http();
    test::ScriptedAnswer never = answer("late");
    never.held = true;
    server->script("/never.jpg", {never});
    server->script("/trickle.jpg", {trickling_answer()});
    const FullListener full;
    Network network({});
    const auto timed = [&](const std::string& address) {
        TimedRequestArgs args;
        args.address = address;
        args.timeout_seconds = 1;
        return timed_request(network, args);
    };
    const auto com = [&](int whole_seconds) {
        return [&network, whole_seconds](const std::string& address) {
            ComRequestArgs args;
            args.address = address;
            args.timeout_seconds = 1;
            args.whole_seconds = whole_seconds;
            return com_request(network, args);
        };
    };
    struct Case {
        const char* name;
        std::string address;
        std::function<HttpReply(const std::string&)> request;
        ReplyFailure failure;  // none: the answer arrives whole
        const char* error;
    };
    const Case cases[] = {
        {"timed, no answer", server->url("/never.jpg"), timed, ReplyFailure::timed_out,
         "连接后一直没有数据"},
        {"timed, slow answer", server->url("/trickle.jpg"), timed, ReplyFailure::timed_out,
         "1 秒内没有收到完整的答复"},
        {"com, no answer", server->url("/never.jpg"), com(0), ReplyFailure::timed_out,
         "连接后一直没有数据"},
        {"com, slow answer", server->url("/trickle.jpg"), com(0), ReplyFailure::none, ""},
        {"com with a whole limit, slow answer", server->url("/trickle.jpg"), com(1),
         ReplyFailure::timed_out, "1 秒内没有收到完整的答复"},
        {"com, no connection", full.url("/x.jpg"), com(0), ReplyFailure::timed_out, "连接超时"},
    };
    // Side by side, each on its own connection.
    std::vector<std::future<HttpReply>> replies;
    for (const Case& c : cases) {
        replies.push_back(std::async(std::launch::async, c.request, c.address));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const bool ended = replies[i].wait_for(30s) == std::future_status::ready;
        if (!ended) {
            server->release_held();
        }
        ASSERT_TRUE(ended) << "no limit ended the request";
        const HttpReply reply = replies[i].get();
        EXPECT_EQ(reply.failure, c.failure);
        EXPECT_EQ(reply.error, c.error);
        EXPECT_EQ(reply.completed, c.failure == ReplyFailure::none);
        EXPECT_EQ(reply.body, c.failure == ReplyFailure::none ? std::string(6000, 'p') : "");
        if (c.failure != ReplyFailure::none) {
            EXPECT_EQ(reply.headers, "");
        }
    }
    server->release_held();
}

// One GET of the address through each request path.
std::vector<std::pair<std::string, HttpReply>> get_on_every_path(Network& network,
                                                                 const std::string& address) {
    // Only the address is set, so whatever limits the outcome comes from the settings of the
    // Network. The braced list is evaluated from left to right, so the requests run one after
    // another: timed, direct, com.
    TimedRequestArgs timed_args;
    timed_args.address = address;
    DirectRequestArgs direct_args;
    direct_args.address = address;
    ComRequestArgs com_args;
    com_args.address = address;
    return {{"timed", timed_request(network, timed_args)},
            {"direct", direct_request(network, direct_args)},
            {"com", com_request(network, com_args)}};
}

TEST(RequestLimits, AnAnswerLargerThanTheMaximumFailsOnEveryPath) {
    constexpr std::size_t kMost = 16 * 1024;
    struct Case {
        const char* name;
        std::size_t size;
        bool chunked;
        bool passes;
    };
    // Announced by Content-Length or found only while the chunks arrive; the limit itself
    // passes.
    const Case cases[] = {
        {"announced", kMost + 1, false, false},        {"chunked", 4 * 1024 * 1024, true, false},
        {"chunked-just-over", kMost + 1, true, false}, {"announced-at-limit", kMost, false, true},
        {"chunked-at-limit", kMost, true, true},
    };
    auto server = test::RecordingServer::start_http();
    NetworkSettings settings;
    settings.max_body_size = kMost;
    Network network(settings);
    for (const Case& c : cases) {
        test::ScriptedAnswer large = answer("\xFF\xD8");
        large.body_size = c.size;
        large.chunked = c.chunked;
        server->script(std::string("/") + c.name, {large});
        for (const auto& [path, reply] : get_on_every_path(network, server->url("/") + c.name)) {
            SCOPED_TRACE(std::string(c.name) + ", " + path);
            EXPECT_EQ(reply.completed, c.passes);
            if (c.passes) {
                EXPECT_EQ(reply.body.size(), c.size);
            } else {
                EXPECT_EQ(reply.body, "");
                EXPECT_EQ(reply.error, "超过 16 KB");
            }
        }
    }
}

TEST(RequestLimits, ATransferBelowTheLowSpeedIsAbandonedOnEveryPath) {
    auto server = test::RecordingServer::start_http();
    // 5 bytes a second for 4 seconds: no wait is long enough for the time limits of any path.
    test::ScriptedAnswer trickle = answer(std::string(20, 't'));
    trickle.pieces = 20;
    trickle.piece_delay = 200ms;
    server->script("/trickle.jpg", {trickle});
    test::ScriptedAnswer brisk = answer(std::string(64 * 1024, 'b'));
    brisk.pieces = 8;
    brisk.piece_delay = 100ms;
    server->script("/brisk.jpg", {brisk});
    NetworkSettings settings;
    settings.low_speed_limit = 1024;
    settings.low_speed_time = 1;
    Network network(settings);

    for (const auto& [path, reply] : get_on_every_path(network, server->url("/trickle.jpg"))) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(reply.completed);
        EXPECT_EQ(reply.body, "");
        EXPECT_EQ(reply.error, "每秒不到 1 KB，持续 1 秒");
    }
    for (const auto& [path, reply] : get_on_every_path(network, server->url("/brisk.jpg"))) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(reply.completed) << reply.error;
        EXPECT_EQ(reply.body.size(), 64u * 1024);
    }
}

// A server that sends just fast enough for the low-speed limit cannot hold a transfer beyond the
// whole-time limit of the settings either, on any path; within it an answer arrives whole.
TEST(RequestLimits, ATransferLongerThanTheWholeLimitIsAbandonedOnEveryPath) {
    auto server = test::RecordingServer::start_http();
    server->script("/trickle.jpg", {trickling_answer()});
    server->script("/quick.jpg", {answer("quick")});
    NetworkSettings settings;
    settings.max_transfer_time = 1;
    Network network(settings);

    for (const auto& [path, reply] : get_on_every_path(network, server->url("/trickle.jpg"))) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(reply.completed);
        EXPECT_EQ(reply.body, "");
        EXPECT_EQ(reply.failure, ReplyFailure::timed_out);
        EXPECT_EQ(reply.error, "1 秒内没有收到完整的答复");
    }
    for (const auto& [path, reply] : get_on_every_path(network, server->url("/quick.jpg"))) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(reply.completed) << reply.error;
        EXPECT_EQ(reply.body, "quick");
    }
}

// An answer that says two things of its body gives no picture: two lengths that disagree, or an
// encoding the request did not ask for (its bytes are not the picture). A length repeated
// alike, "identity", and an encoding the caller asked for in its own headers pass.
TEST(RequestAnswers, ConflictingLengthsAndEncodingsNotAskedForFailOnEveryPath) {
    const std::string picture = "\xFF\xD8\xFF\xE0J";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> headers;
        bool asks_for_gzip;
        const char* error;  // empty: the answer passes
    };
    const Case cases[] = {
        {"lengths", {{"Content-Length", "100"}}, false, "给出的长度有两个，互不相同"},
        {"list", {{"Content-Length", "5, 7"}}, false, "给出的长度有两个，互不相同"},
        {"gzip", {{"Content-Encoding", "gzip"}}, false, "内容用了没有要求的压缩编码"},
        {"chain", {{"Content-Encoding", "identity, br"}}, false, "内容用了没有要求的压缩编码"},
        {"same-length", {{"Content-Length", "5"}}, false, ""},
        {"identity", {{"Content-Encoding", "identity"}}, false, ""},
        {"asked-for", {{"Content-Encoding", "gzip"}}, true, ""},
    };
    auto server = test::RecordingServer::start_http();
    Network network({});
    for (const Case& c : cases) {
        test::ScriptedAnswer scripted = answer(picture);
        scripted.headers = c.headers;
        server->script(std::string("/") + c.name, {scripted});
        const std::string address = server->url("/") + c.name;
        std::vector<std::pair<std::string, HttpReply>> replies;
        if (c.asks_for_gzip) {
            DirectRequestArgs args;
            args.address = address;
            args.extra_headers = "Accept-Encoding: gzip, deflate";
            replies.emplace_back("direct", direct_request(network, args));
        } else {
            replies = get_on_every_path(network, address);
        }
        for (const auto& [path, reply] : replies) {
            SCOPED_TRACE(std::string(c.name) + ", " + path);
            if (std::string_view(c.error).empty()) {
                EXPECT_TRUE(reply.completed) << reply.error;
                // The server compresses what is asked for; the caller decodes it.
                EXPECT_TRUE(c.asks_for_gzip ? !reply.body.empty() : reply.body == picture);
                continue;
            }
            EXPECT_FALSE(reply.completed);
            EXPECT_EQ(reply.body, "");
            EXPECT_EQ(reply.failure, ReplyFailure::bad_answer);
            EXPECT_EQ(reply.error, c.error);
        }
    }
    // Each refused answer was one request: nothing is fetched twice to guess at the picture.
    EXPECT_EQ(server->requests().size(), 4u * 3 + 2u * 3 + 1u);
}

// A peer that answered with something no picture comes from, one that took the connection and
// sent nothing, and one that was not there say so in Chinese, each on every path; the silent one
// is ended by the low-speed limit of the settings but was not slow.
TEST(RequestAnswers, PeersThatGiveNoUsableAnswerSayWhatHappenedOnEveryPath) {
    auto server = test::RecordingServer::start_http();
    test::ScriptedAnswer to_file;
    // A file of the system's own, in the form of its file addresses.
    to_file.redirect_to =
        test::by_platform<std::string>("file:///etc/hostname", "file:///C:/windows/win.ini");
    server->script("/to-file.jpg", {to_file});
    test::ScriptedAnswer dropped;
    dropped.drop_connection = true;
    server->script("/dropped.jpg", {dropped});
    const test::RawListener bare("\xFF\xD8\xFF\xE0 a picture without a status line", true);
    const test::RawListener silent("", false);
    NetworkSettings settings;
    settings.low_speed_limit = 1024;
    settings.low_speed_time = 1;
    Network network(settings);
    struct Case {
        std::string address;
        ReplyFailure failure;
        const char* error;
    };
    const Case cases[] = {
        {server->url("/to-file.jpg"), ReplyFailure::bad_answer, "转向了非 HTTP 地址"},
        {bare.url("/bare.jpg"), ReplyFailure::bad_answer, "没有 HTTP 状态行"},
        {silent.url("/silent.jpg"), ReplyFailure::timed_out, "连接后一直没有数据"},
        {server->url("/dropped.jpg"), ReplyFailure::no_connection,
         "服务器没有答复就断开了连接，错误 52"},
        {"http://127.0.0.1:1/closed.jpg", ReplyFailure::no_connection, "连不上服务器，错误 7"},
    };
    for (const Case& c : cases) {
        for (const auto& [path, reply] : get_on_every_path(network, c.address)) {
            SCOPED_TRACE(c.address + ", " + path);
            EXPECT_FALSE(reply.completed);
            EXPECT_EQ(reply.body, "");
            EXPECT_EQ(reply.failure, c.failure);
            EXPECT_EQ(reply.error, c.error);
        }
    }
    EXPECT_EQ(silent.connections(), 3u);
}

TEST(RequestCancellation, EveryPathReturnsAtOnceWhenStopped) {
    auto server = test::RecordingServer::start_http();
    server->set_default(slow_answer(5s));
    Network network({});
    std::atomic<bool> stop{false};
    const std::vector<std::pair<std::string, std::function<HttpReply()>>> paths = {
        {"timed",
         [&] {
             TimedRequestArgs args;
             args.address = server->url("/x");
             args.stop = &stop;
             return timed_request(network, args);
         }},
        {"direct",
         [&] {
             DirectRequestArgs args;
             args.address = server->url("/x");
             args.cookie_text = "a=1";
             args.stop = &stop;
             return direct_request(network, args);
         }},
        {"com",
         [&] {
             ComRequestArgs args;
             args.address = server->url("/x");
             args.stop = &stop;
             return com_request(network, args);
         }},
    };
    for (const auto& [name, request] : paths) {
        SCOPED_TRACE(name);
        stop = false;
        const std::size_t asked_before = server->requests().size();
        auto replied = std::async(std::launch::async, request);
        ASSERT_TRUE(test::wait_until([&] { return server->requests().size() > asked_before; }));
        stop = true;
        // The answer would take 5 seconds.
        ASSERT_EQ(replied.wait_for(3s), std::future_status::ready);
        const HttpReply reply = replied.get();
        EXPECT_FALSE(reply.completed);
        EXPECT_EQ(reply.body, "");
        EXPECT_EQ(reply.error, "已停止");
    }
    EXPECT_EQ(server->requests().size(), 3u);
}

// The address and the cookie text each carry a marked secret, and the connection is dropped to
// provoke an error text in which either could turn up.
TEST(RequestFailures, DroppedConnectionGivesEmptyBodyAndKeepsSecretsOutOfTheError) {
    auto server = test::RecordingServer::start_http();
    test::ScriptedAnswer drop;
    drop.drop_connection = true;
    server->set_default(drop);
    Network network({});
    DirectRequestArgs args;
    args.address = server->url("/x?token=T0KEN");
    args.cookie_text = "session=S3CRET";
    const HttpReply reply = direct_request(network, args);
    EXPECT_FALSE(reply.completed);
    EXPECT_EQ(reply.body, "");
    // Without this check the two searches below would also pass on an empty error text.
    EXPECT_FALSE(reply.error.empty());
    EXPECT_EQ(reply.error.find("S3CRET"), std::string::npos);
    EXPECT_EQ(reply.error.find("T0KEN"), std::string::npos);
    // With no answer to change it, the cookie text comes back as the caller gave it, so a caller
    // can carry it on after a failure.
    EXPECT_EQ(reply.cookie_text, "session=S3CRET");
}

TEST(RequestFailures, CutOffBodyGivesNoHalfPicture) {
    auto server = test::RecordingServer::start_http();
    test::ScriptedAnswer cut = answer(std::string(10000, 'j'));
    // The server stops after 4000 of 10000 bytes. The reply must have an empty body and not the
    // 4000 bytes, which a caller could take for a picture.
    cut.cut_after = 4000;
    server->set_default(cut);
    Network network({});
    TimedRequestArgs timed_args;
    timed_args.address = server->url("/half.jpg");
    ComRequestArgs com_args;
    com_args.address = server->url("/half.jpg");
    for (const HttpReply& reply :
         {timed_request(network, timed_args), com_request(network, com_args)}) {
        EXPECT_FALSE(reply.completed);
        EXPECT_EQ(reply.body, "");
    }
}

TEST(RequestRedirects, FollowedUnlessTheDirectRequestSaysNo) {
    auto server = test::RecordingServer::start_http();
    test::ScriptedAnswer moved;
    moved.redirect_to = server->url("/there.jpg");
    // The header name is written in lower case on purpose; the check on the reply's headers below
    // expects it as "Set-Cookie", with the value unchanged.
    moved.headers = {{"set-cookie", "r=1; path=/"}};
    server->script("/here.jpg", {moved});
    server->script("/there.jpg", {answer("picture")});
    Network network({});

    TimedRequestArgs timed_args;
    timed_args.address = server->url("/here.jpg");
    EXPECT_EQ(timed_request(network, timed_args).body, "picture");

    DirectRequestArgs direct_args;
    direct_args.address = server->url("/here.jpg");
    // Starting from an empty text, the reply's cookie_text can hold only what this answer sets,
    // r=1.
    direct_args.cookie_text = "";
    direct_args.no_redirects = true;
    const HttpReply stayed = direct_request(network, direct_args);
    // A redirect that is not followed counts as a completed request; the caller gets the 302 with
    // its Location line to act on.
    EXPECT_TRUE(stayed.completed);
    EXPECT_EQ(stayed.status, 302);
    EXPECT_NE(stayed.headers.find("Location: " + server->url("/there.jpg")), std::string::npos);
    EXPECT_NE(stayed.headers.find("Set-Cookie: r=1; path=/\r\n"), std::string::npos);
    EXPECT_EQ(stayed.cookies, "r=1");
    EXPECT_EQ(stayed.cookie_text, "r=1");
    // Two requests come from the timed request, /here.jpg and then /there.jpg, and one from the
    // direct request, which stayed at /here.jpg.
    EXPECT_EQ(server->requests().size(), 3u);
}

TEST(RequestTls, CertificatesAreCheckedAgainstTheCaBundle) {
    test::TestFolder dir;
    const auto authority = test::make_test_authority("picmove test CA");
    const auto stranger = test::make_test_authority("someone else");
    ASSERT_TRUE(test::write_text_file(dir.path() / "ca.pem", authority.ca_pem));
    ASSERT_TRUE(test::write_text_file(dir.path() / "other.pem", stranger.ca_pem));
    auto server = test::RecordingServer::start_https(authority.server);
    server->set_default(answer("secret picture"));

    NetworkSettings trusting;
    trusting.ca_bundle = (dir.path() / "ca.pem").string();
    Network network(trusting);
    DirectRequestArgs direct_args;
    direct_args.address = server->url("/x");
    EXPECT_EQ(direct_request(network, direct_args).body, "secret picture");
    TimedRequestArgs timed_args;
    timed_args.address = server->url("/x");
    EXPECT_EQ(timed_request(network, timed_args).body, "secret picture");
    ComRequestArgs com_args;
    com_args.address = server->url("/x");
    EXPECT_EQ(com_request(network, com_args).body, "secret picture");

    NetworkSettings other;
    other.ca_bundle = (dir.path() / "other.pem").string();
    Network refusing(other);
    const HttpReply refused = direct_request(refusing, direct_args);
    EXPECT_FALSE(refused.completed);
    EXPECT_EQ(refused.body, "");
    // Without a bundle the system's authorities decide (Windows: its certificate store), and
    // none of them signed this server.
    Network system_trusting({});
    EXPECT_FALSE(direct_request(system_trusting, direct_args).completed);
    EXPECT_EQ(server->requests().size(), 3u);
}

TEST(RequestProxies, RequestsGoThroughTheProxyWithItsCredentials) {
    auto proxy = test::RecordingServer::start_http();
    test::ScriptedAnswer ask;
    ask.status = 407;
    ask.headers = {{"Proxy-Authenticate", "Basic realm=\"proxy\""}};
    proxy->script("http://pictures.example/p.jpg", {ask, answer("via proxy")});
    proxy->set_default(answer("via proxy"));
    Network network({});

    ComRequestArgs com_args;
    com_args.address = "http://pictures.example/p.jpg";
    com_args.proxy = proxy->host();
    com_args.proxy_user = "user";
    com_args.proxy_password = "pass";
    EXPECT_EQ(com_request(network, com_args).body, "via proxy");

    TimedRequestArgs timed_args;
    timed_args.address = "http://pictures.example/t.jpg";
    timed_args.proxy = proxy->host();
    EXPECT_EQ(timed_request(network, timed_args).body, "via proxy");

    const auto requests = proxy->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(
        requests[0].head.starts_with("GET http://pictures.example/p.jpg HTTP/1.1\r\n"
                                     "Host: pictures.example\r\n"))
        << requests[0].head;
    EXPECT_EQ(requests[0].head.find("Proxy-Authorization"), std::string::npos);
    EXPECT_NE(requests[1].head.find("Proxy-Authorization: Basic " +
                                    base::base64_encode("user:pass") + "\r\n"),
              std::string::npos)
        << requests[1].head;
    EXPECT_TRUE(requests[2].head.starts_with("GET http://pictures.example/t.jpg HTTP/1.1\r\n"));
}

TEST(RequestProxies, ProxyUserWithoutProxyIsIgnored) {
    auto server = test::RecordingServer::start_http();
    server->set_default(answer("direct"));
    Network network({});
    ComRequestArgs args;
    args.address = server->url("/x");
    args.proxy_user = "user";
    args.proxy_password = "pass";
    EXPECT_EQ(com_request(network, args).body, "direct");
    // The search also finds "Proxy-Authorization", which contains this word, so neither kind of
    // credentials may reach the server.
    EXPECT_EQ(server->requests().at(0).head.find("Authorization"), std::string::npos);
}

TEST(RequestAuthentication, TimedRequestAnswersTheServersQuestionWithItsUser) {
    auto server = test::RecordingServer::start_http();
    test::ScriptedAnswer ask;
    ask.status = 401;
    ask.headers = {{"WWW-Authenticate", "Basic realm=\"pictures\""}};
    server->script("/private.jpg", {ask, answer("private")});
    Network network({});
    TimedRequestArgs args;
    args.address = server->url("/private.jpg");
    args.user_name = "seller";
    args.password = "pw";
    EXPECT_EQ(timed_request(network, args).body, "private");
    const auto requests = server->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].head.find("Authorization"), std::string::npos);
    EXPECT_NE(requests[1].head.find("Authorization: Basic " + base::base64_encode("seller:pw")),
              std::string::npos);
}

TEST(ConnectionReuse, ConnectionsAreKeptOnlyWhenTheSettingSaysSo) {
    for (const bool reuse : {true, false}) {
        SCOPED_TRACE(reuse);
        // A new server for each setting starts the count of connections at zero.
        auto server = test::RecordingServer::start_http();
        server->set_default(answer(std::string(60 * 1024, 'x')));
        NetworkSettings settings;
        settings.reuse_connections = reuse;
        Network network(settings);
        for (int i = 0; i < 10; ++i) {
            ComRequestArgs args;
            args.address = server->url("/p.jpg");
            ASSERT_EQ(com_request(network, args).body.size(), 60u * 1024);
        }
        // Ten requests share one connection when reuse is on and open ten when it is off.
        EXPECT_EQ(server->connections(), reuse ? 1u : 10u);
        // Reused or not, every request looks the same to the server.
        const auto requests = server->requests();
        // The request line is cut off at the first line end and the header lines are compared.
        // With reuse on, the first request travels on a new connection and the last on a kept one,
        // so a header that depended on this would show.
        EXPECT_EQ(requests.front().head.substr(requests.front().head.find("\r\n")),
                  requests.back().head.substr(requests.back().head.find("\r\n")));
    }
}

}  // namespace
}  // namespace picmove::net
