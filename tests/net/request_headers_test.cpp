// What the server receives, byte for byte: the request line and every header line in order,
// for each of the three request paths.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/com_request.h"
#include "net/direct_request.h"
#include "net/network.h"
#include "net/timed_request.h"
#include "net_test_helpers.h"
#include "support/recording_server.h"

namespace picmove::net {
namespace {

using testing::head;

constexpr const char* kLongAccept =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*";
// Each request path announces itself with its own agent line, so the three constants are not
// interchangeable in the expected heads.
constexpr const char* kTimedAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* kDirectAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr const char* kComAgent =
    "User-Agent: Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";

// The expected head is a function because the server's port is known only once the server runs;
// "{host}" and "{url}" are filled in at that point. The expected body is compared as a string with
// its length, so it may contain zero bytes.
struct Case {
    std::string name;
    std::function<HttpReply(Network&, const test::RecordingServer&)> send;
    std::function<std::string(const test::RecordingServer&)> expected_head;
    std::string expected_body;
};

// Each case gets its own server, cookie jar and Network, so that no cookie or kept connection of
// one case can change the head of the next.
void run_cases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = test::RecordingServer::start_http();
        server->set_default(testing::answer("fine"));
        test::TestFolder dir;
        // The Network is declared after the folder and so is destroyed before it, while the folder
        // of its cookie jar still exists.
        Network network(testing::with_jar(dir));
        const HttpReply reply = c.send(network, *server);
        EXPECT_TRUE(reply.completed) << reply.error;
        EXPECT_EQ(reply.body, "fine");
        const auto requests = server->requests();
        // Checked before requests[0] is read. A wrong count leaves run_cases altogether, so the
        // cases after it are not run.
        ASSERT_EQ(requests.size(), 1u);
        // The whole head is compared at once, so order, spelling, letter case and any additional
        // line all matter.
        EXPECT_EQ(requests[0].head, c.expected_head(*server));
        EXPECT_EQ(requests[0].body, c.expected_body);
    }
}

// An empty string stands for a field the caller leaves out; an empty method, for example, goes out
// as GET.
HttpReply timed(Network& network, std::string address, std::string method = "",
                std::string body = "", std::string cookie = "", std::string extra = "") {
    TimedRequestArgs args;
    args.address = std::move(address);
    args.method = std::move(method);
    args.body_text = std::move(body);
    args.cookie_text = std::move(cookie);
    args.extra_headers = std::move(extra);
    return timed_request(network, args);
}

TEST(RequestHeaders, TimedRequest) {
    using S = const test::RecordingServer&;
    run_cases({
        {"address only", [](Network& n, S s) { return timed(n, s.url("/a/b.jpg?x=1")); },
         [](S s) {
             // Without a referrer from the caller, the address itself is sent as Referer,
             // including its query.
             return head(s, {"GET /a/b.jpg?x=1 HTTP/1.1", "Host: {host}", kTimedAgent, kLongAccept,
                             "Referer: {url}/a/b.jpg?x=1", "Accept-Language: zh-cn"});
         },
         ""},
        {"no scheme, nothing after the host", [](Network& n, S s) { return timed(n, s.host()); },
         [](S s) {
             // The request line gets the missing "/", but the Referer repeats the address as the
             // caller wrote it, with neither scheme nor slash.
             return head(s, {"GET / HTTP/1.1", "Host: {host}", kTimedAgent, kLongAccept,
                             "Referer: {host}", "Accept-Language: zh-cn"});
         },
         ""},
        {"present lines are found whatever their letter case",
         [](Network& n, S s) {
             // Both lines replace a default although their names are written differently, and they
             // reach the server in the caller's spelling. Only Accept-Language is missing and gets
             // added.
             return timed(n, s.url("/x"), "", "", "", "accept: text/html\r\nREFERER: r\r\n");
         },
         [](S s) {
             return head(s, {"GET /x HTTP/1.1", "Host: {host}", kTimedAgent, "accept: text/html",
                             "REFERER: r", "Accept-Language: zh-cn"});
         },
         ""},
        {"POST with a body and a cookie text",
         [](Network& n, S s) { return timed(n, s.url("/p"), "POST", "a=1&b=2", "c=3; d=4"); },
         [](S s) {
             // The Cookie line follows the agent and precedes the defaults. Content-Length is 7
             // for the seven characters of "a=1&b=2".
             return head(s,
                         {"POST /p HTTP/1.1", "Host: {host}", kTimedAgent, "Cookie: c=3; d=4",
                          kLongAccept, "Referer: {url}/p", "Accept-Language: zh-cn",
                          "Content-Type: application/x-www-form-urlencoded", "Content-Length: 7"});
         },
         "a=1&b=2"},
        {"POST with its own content type",
         [](Network& n, S s) {
             return timed(n, s.url("/p"), "POST", "<x/>", "", "content-type: text/xml\r\n");
         },
         [](S s) {
             // The caller's content type stands where the caller's lines go, ahead of the
             // defaults, and keeps the form type from being added at the end.
             return head(s, {"POST /p HTTP/1.1", "Host: {host}", kTimedAgent,
                             "content-type: text/xml", kLongAccept, "Referer: {url}/p",
                             "Accept-Language: zh-cn", "Content-Length: 4"});
         },
         "<x/>"},
        {"POST without a body sends no Content-Type and a zero length",
         [](Network& n, S s) { return timed(n, s.url("/p"), "POST"); },
         [](S s) {
             // The default Content-Type depends on there being a body, while Content-Length is
             // sent for a POST in either case.
             return head(s, {"POST /p HTTP/1.1", "Host: {host}", kTimedAgent, kLongAccept,
                             "Referer: {url}/p", "Accept-Language: zh-cn", "Content-Length: 0"});
         },
         ""},
        {"a cookie text of spaces is no cookie",
         [](Network& n, S s) { return timed(n, s.url("/x"), "", "", "  "); },
         [](S s) {
             return head(s, {"GET /x HTTP/1.1", "Host: {host}", kTimedAgent, kLongAccept,
                             "Referer: {url}/x", "Accept-Language: zh-cn"});
         },
         ""},
    });
}

// The cookie text is optional here, so a case can pass none at all or an empty one; the other two
// helpers know only the empty string.
HttpReply direct(Network& network, std::string address, RequestMethod method,
                 std::string extra = "", std::optional<std::string> cookie = std::nullopt,
                 std::string body = "", std::string bytes = "") {
    DirectRequestArgs args;
    args.address = std::move(address);
    args.method = method;
    args.extra_headers = std::move(extra);
    args.cookie_text = std::move(cookie);
    args.body_text = std::move(body);
    args.byte_body = std::move(bytes);
    return direct_request(network, args);
}

TEST(RequestHeaders, DirectRequest) {
    using S = const test::RecordingServer&;
    run_cases({
        {"GET without extra headers",
         [](Network& n, S s) { return direct(n, s.url("/x"), RequestMethod::get); },
         [](S s) {
             // Unlike the timed request, the direct request sends its default Content-Type even
             // with a GET that has no body.
             return head(s, {"GET /x HTTP/1.1", "Host: {host}", kDirectAgent, "Accept: */*",
                             "Referer: {url}/x", "Accept-Language: zh-cn",
                             "Content-Type: application/x-www-form-urlencoded"});
         },
         ""},
        {"an unknown method code is GET; lines are searched with their exact case",
         [](Network& n, S s) {
             return direct(n, s.url("/x"), static_cast<RequestMethod>(7), "accept: text/html");
         },
         [](S s) {
             // The search for "Accept" misses the lower-case line, so the default is added as well
             // and the server gets both. The caller's text had no line end, yet the next header
             // starts on a line of its own.
             return head(s, {"GET /x HTTP/1.1", "Host: {host}", kDirectAgent, "accept: text/html",
                             "Accept: */*", "Referer: {url}/x", "Accept-Language: zh-cn",
                             "Content-Type: application/x-www-form-urlencoded"});
         },
         ""},
        {"the caller's agent, accept, referrer and content type",
         [](Network& n, S s) {
             return direct(n, s.url("/x"), RequestMethod::get,
                           "User-Agent: Agent X\r\nAccept: a/b\r\nReferer: r\r\n"
                           "Content-Type: text/xml");
         },
         [](S s) {
             // The caller's four lines keep their order and suppress the four matching defaults,
             // which leaves Accept-Language to follow at the end.
             return head(s,
                         {"GET /x HTTP/1.1", "Host: {host}", "User-Agent: Agent X", "Accept: a/b",
                          "Referer: r", "Content-Type: text/xml", "Accept-Language: zh-cn"});
         },
         ""},
        {"POST of the body text when the byte body is empty, with a cookie text",
         [](Network& n, S s) {
             return direct(n, s.url("/up"), RequestMethod::post, "", "s=1; t=2", "a=1");
         },
         [](S s) {
             // On this path the Cookie line comes after the defaults, not before them as with the
             // timed request.
             return head(s, {"POST /up HTTP/1.1", "Host: {host}", kDirectAgent, "Accept: */*",
                             "Referer: {url}/up", "Accept-Language: zh-cn",
                             "Content-Type: application/x-www-form-urlencoded", "Cookie: s=1; t=2",
                             "Content-Length: 3"});
         },
         "a=1"},
        {"the byte body wins over the body text; an empty cookie text sends no Cookie line",
         [](Network& n, S s) {
             // The length is given explicitly because the second byte is zero, where a string
             // built from the bare literal would end. Both bodies are 3 bytes long, so
             // Content-Length cannot tell which was sent; the expected body does.
             return direct(n, s.url("/up"), RequestMethod::post, "", "", "a=1",
                           std::string("\x01\x00\xFF", 3));
         },
         [](S s) {
             return head(s,
                         {"POST /up HTTP/1.1", "Host: {host}", kDirectAgent, "Accept: */*",
                          "Referer: {url}/up", "Accept-Language: zh-cn",
                          "Content-Type: application/x-www-form-urlencoded", "Content-Length: 3"});
         },
         std::string("\x01\x00\xFF", 3)},
    });
}

// This test stands apart from run_cases, which expects the body "fine" in each reply, while a HEAD
// reply has none.
TEST(RequestHeaders, DirectHeadAsksForNoBody) {
    auto server = test::RecordingServer::start_http();
    server->set_default(testing::answer("not sent"));
    Network network({});
    const HttpReply reply =
        direct(network, server->url("/h"), RequestMethod::head, "", "", "ignored");
    EXPECT_TRUE(reply.completed) << reply.error;
    EXPECT_EQ(reply.body, "");
    ASSERT_EQ(server->requests().size(), 1u);
    // The body text given to the request leaves no trace: the expected head has no Content-Length
    // line.
    EXPECT_EQ(server->requests()[0].head,
              head(*server, {"HEAD /h HTTP/1.1", "Host: {host}", kDirectAgent, "Accept: */*",
                             "Referer: {url}/h", "Accept-Language: zh-cn",
                             "Content-Type: application/x-www-form-urlencoded"}));
}

// The referrer is a field of its own on this path and not part of the extra header lines; left
// empty, the address takes its place.
HttpReply com(Network& network, std::string address, std::string method = "", std::string body = "",
              std::string cookie = "", std::string referrer = "") {
    ComRequestArgs args;
    args.address = std::move(address);
    args.method = std::move(method);
    args.body_text = std::move(body);
    args.cookie_text = std::move(cookie);
    args.referrer = std::move(referrer);
    return com_request(network, args);
}

TEST(RequestHeaders, ComPathRequest) {
    using S = const test::RecordingServer&;
    run_cases({
        {"address only", [](Network& n, S s) { return com(n, s.url("/pic.jpg")); },
         [](S s) {
             // The order differs from the other two paths: Referer comes before Accept. As with
             // the direct request, the Content-Type is sent with a GET too.
             return head(s, {"GET /pic.jpg HTTP/1.1", "Host: {host}", kComAgent,
                             "Referer: {url}/pic.jpg", kLongAccept, "Accept-Language: zh-cn",
                             "Content-Type: application/x-www-form-urlencoded"});
         },
         ""},
        {"referrer and cookie text",
         [](Network& n, S s) { return com(n, s.url("/pic.jpg"), "", "", "k=v", "http://r/"); },
         [](S s) {
             // The caller's referrer replaces the address, and the Cookie line is placed last,
             // after the Content-Type.
             return head(s, {"GET /pic.jpg HTTP/1.1", "Host: {host}", kComAgent,
                             "Referer: http://r/", kLongAccept, "Accept-Language: zh-cn",
                             "Content-Type: application/x-www-form-urlencoded", "Cookie: k=v"});
         },
         ""},
        {"POST with a body",
         [](Network& n, S s) { return com(n, s.url("/logo311.php"), "POST", "un=1"); },
         [](S s) {
             return head(s,
                         {"POST /logo311.php HTTP/1.1", "Host: {host}", kComAgent,
                          "Referer: {url}/logo311.php", kLongAccept, "Accept-Language: zh-cn",
                          "Content-Type: application/x-www-form-urlencoded", "Content-Length: 4"});
         },
         "un=1"},
        {"any method, as written", [](Network& n, S s) { return com(n, s.url("/r"), "PUT", "x"); },
         [](S s) {
             // A PUT is sent with its body and length, whereas the timed request refuses such a
             // method without connecting.
             return head(
                 s, {"PUT /r HTTP/1.1", "Host: {host}", kComAgent, "Referer: {url}/r", kLongAccept,
                     "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded",
                     "Content-Length: 1"});
         },
         "x"},
    });
}

// 運動 in GBK: DF 5C 84 D3, the second byte of 運 being "\".
TEST(RequestHeaders, PathOutsideAsciiTravelsAsUtf8OnTheComPathAsGbkOnTheTimedPath) {
    using S = const test::RecordingServer&;
    // The path holds the raw GBK bytes. The byte 5C is half of a character here and must not be
    // treated as a backslash between folders.
    constexpr const char* kPath = "/p/\xDF\x5C\x84\xD3.jpg";
    run_cases({
        {"COM path", [](Network& n, S s) { return com(n, s.url(kPath)); },
         [](S s) {
             // The four GBK bytes are read as two characters and written as UTF-8, three bytes
             // each, which gives six escapes. The Referer keeps the caller's bytes unescaped.
             return head(
                 s, {"GET /p/%E9%81%8B%E5%8B%95.jpg HTTP/1.1", "Host: {host}", kComAgent,
                     "Referer: {url}/p/\xDF\x5C\x84\xD3.jpg", kLongAccept, "Accept-Language: zh-cn",
                     "Content-Type: application/x-www-form-urlencoded"});
         },
         ""},
        {"timed request", [](Network& n, S s) { return timed(n, s.url(kPath)); },
         [](S s) {
             // Here each GBK byte is escaped as it stands, so the path has four escapes and 5C
             // travels as %5C. The Referer again carries the raw bytes.
             return head(
                 s, {"GET /p/%DF%5C%84%D3.jpg HTTP/1.1", "Host: {host}", kTimedAgent, kLongAccept,
                     "Referer: {url}/p/\xDF\x5C\x84\xD3.jpg", "Accept-Language: zh-cn"});
         },
         ""},
    });
}

// The method is judged before any network work: the reply is incomplete, and the server sees
// neither a request nor a connection.
TEST(RequestHeaders, TimedRequestSendsNothingForOtherMethods) {
    auto server = test::RecordingServer::start_http();
    Network network({});
    const HttpReply reply = timed(network, server->url("/x"), "put");
    EXPECT_FALSE(reply.completed);
    EXPECT_EQ(reply.body, "");
    EXPECT_TRUE(server->requests().empty());
    EXPECT_EQ(server->connections(), 0u);
}

}  // namespace
}  // namespace picmove::net
