// The image-space operations against a local marketplace over https: what each request carries,
// byte for byte, and what the operations make of the answers.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imagespace/session/folder_refresh.h"
#include "imagespace/session/publishing_form.h"
#include "imagespace/upload/picture_delete.h"
#include "imagespace/upload/picture_upload.h"
#include "imagespace/upload/protection_check.h"
#include "imagespace/upload/upload_request.h"
#include "net/cookie_store.h"
#include "net/network.h"
#include "support/recording_server.h"
#include "support/test_certificates.h"
#include "support/test_folder.h"

namespace picmove::imagespace {
namespace {

test::ScriptedAnswer answer(std::string body) {
    test::ScriptedAnswer scripted;
    scripted.body = std::move(body);
    return scripted;
}

// Each test gets its own https server, client, cookie store and session, so request counts and
// cookies start from nothing.
class LocalMarketplace : public ::testing::Test {
  protected:
    void SetUp() override {
        // The client is given this authority as its CA bundle, because the local server's
        // certificate is signed by it and would be refused otherwise.
        const auto authority = test::make_test_authority("picmove marketplace CA");
        ASSERT_TRUE(test::write_text_file(dir_.path() / "ca.pem", authority.ca_pem));
        server_ = test::RecordingServer::start_https(authority.server);
        net::NetworkSettings settings;
        settings.ca_bundle = (dir_.path() / "ca.pem").string();
        settings.cookie_jar = dir_.path() / "cookies.txt";
        network_ = std::make_unique<net::Network>(settings);
        const std::string host = server_->host();
        // All four hosts are the one local server, so a single request list shows every
        // operation's traffic in order. The signature has a fixed length because the form's
        // expected Content-Length depends on it.
        market_ = {host, host, host, host, std::string(106, 'S') + "%3D%3D"};
    }

    // Request lines and header lines, "{host}" standing for the server's host and port.
    std::string lines(std::vector<std::string> expected) const {
        std::string joined;
        for (auto& line : expected) {
            // Searches from the start after each replacement until no placeholder is left; 6 is
            // the length of "{host}". The port is only known once the server runs, so expected
            // texts cannot hold it.
            for (auto at = line.find("{host}"); at != std::string::npos; at = line.find("{host}"))
                line.replace(at, 6, server_->host());
            // The separator goes between lines only: {"A", "B"} gives "A\r\nB" with no line end
            // after the last, as the recorded head is compared.
            joined += (joined.empty() ? "" : "\r\n") + line;
        }
        return joined;
    }

    // Members are destroyed from the last to the first: the network goes before the server it
    // talks to, and the folder with the CA file and cookie jar goes last.
    test::TestFolder dir_;
    std::unique_ptr<test::RecordingServer> server_;
    std::unique_ptr<net::Network> network_;
    Marketplace market_;
    Session session_;
};

// Expected on the folder refresh and the upload; the protection check and the delete are expected
// to send kPageAgent instead.
constexpr const char* kDirectAgent =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr const char* kPageAgent =
    "User-Agent: Mozilla/5.0 (Windows NT 6.1; WOW64; Trident/7.0; rv:11.0) like Gecko";
constexpr const char* kFormType = "Content-Type: application/x-www-form-urlencoded; charset=UTF-8";
constexpr const char* kJsonAccept = "Accept: application/json, text/javascript, */*; q=0.01";
// Serves both as the request target and, behind the host, as the Referer of the same request.
constexpr const char* kDataService =
    "/auction/container/get_data.htm?_input_charset=utf-8&_output_charset=utf-8";

TEST_F(LocalMarketplace, RefreshReadsTheFoldersWithTheStoredLoginCookies) {
    // The login is put in the network's cookie store, while the session below gets a different
    // cookie text. The expected head has only "Cookie: sid=S1", which proves which of the two the
    // refresh sends.
    ASSERT_TRUE(network_->cookie_store().add_cookie(server_->url("/"), "sid=S1"));
    // The answers are used in order: the first refresh gets the folder list, the second the login
    // page.
    server_->script(
        "/redaction/manager.htm",
        {answer(R"([{"name":"a","id":"11","type":"0"},{"name":"b","id":"12","type":"0"}])"),
         answer("<html>login</html>")});
    session_.replace_cookie_text("not=sent");

    const FolderRefresh folders = refresh_folders(*network_, market_, session_);
    ASSERT_TRUE(folders.ok()) << refresh_problem_text(folders);
    ASSERT_EQ(folders.folders.size(), 2u);
    EXPECT_EQ(folders.folders[1].name, "b");
    EXPECT_EQ(session_.folder_ids(), (std::vector<std::string>{"11", "12"}));
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(
        requests[0].head,
        lines({"GET /redaction/manager.htm HTTP/1.1", "Host: {host}", kDirectAgent,
               "Cookie: sid=S1", "Accept: */*", "Referer: https://{host}/redaction/manager.htm",
               "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded"}));

    // Logged out meanwhile: the page is the login page, and the old ids go.
    const FolderRefresh none = refresh_folders(*network_, market_, session_);
    // A page instead of a list must also empty the session's folder ids, or a later upload could
    // name folders of the login that ended.
    EXPECT_EQ(none.problem, RefreshProblem::not_logged_in);
    EXPECT_TRUE(none.folders.empty());
    EXPECT_TRUE(session_.folder_ids().empty());
}

// A clock that moves on by the given time between the start of an upload and its answer.
struct SteppingClock {
    explicit SteppingClock(std::chrono::milliseconds taken) : request_time(taken) {}

    std::chrono::milliseconds request_time;
    std::chrono::steady_clock::time_point now{};
    bool answered = false;
    std::vector<std::chrono::milliseconds> slept;

    // The uploader reads the clock twice per upload. The first read returns the start, the second
    // adds request_time, and the flag then flips back for the next upload; an extra read in the
    // uploader would shift this pairing. The lambdas hold this, so the clock must outlive the
    // uploader.
    Pacing pacing() {
        return {[this] {
                    if (answered) {
                        now += request_time;
                    }
                    answered = !answered;
                    return now;
                },
                [this](std::chrono::milliseconds pause) { slept.push_back(pause); }};
    }
};

// An upload is stretched to 1400 ms from start to answer. One that took 200 ms sleeps 1200 and one
// of 1399 ms sleeps 1; at 1400 or 3000 ms there is no sleep call at all, not even one of zero.
TEST_F(LocalMarketplace, UploadPostsTheTemplateWithTheStoredCookiesAndKeepsThePace) {
    ASSERT_TRUE(network_->cookie_store().add_cookie(server_->url("/"), "sid=S1"));
    server_->set_default(
        answer(R"({"fileId":"9001","folderId":"11","size":"20480","pix":"620x620",)"
               R"("url":"https://img.test/i1/O1CN01_!!9.jpg","fileName":"123.jpg"})"));
    // The length is given because the bytes contain NULs: built from the literal alone, the string
    // would end after the first 8 bytes.
    const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);

    struct Case {
        std::chrono::milliseconds request_time;
        std::vector<std::chrono::milliseconds> slept;
    };
    using std::chrono::milliseconds;
    const Case cases[] = {
        {milliseconds(200), {milliseconds(1200)}},
        {milliseconds(1399), {milliseconds(1)}},
        {milliseconds(1400), {}},
        {milliseconds(3000), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request_time.count());
        // A fresh clock and uploader per case keep one case's pauses out of the next one's list.
        SteppingClock clock{c.request_time};
        const PictureUploader uploader(*network_, market_, clock.pacing());
        const UploadVerdict result = uploader.upload(png, {"11", "true", "false"}, "620");
        ASSERT_TRUE(result.usable()) << engine::reason_text(*result.failure);
        // The values are the answer's fileId, size and url in that order, whatever the order or
        // number of its other fields.
        EXPECT_EQ(result.values.text(), "9001,20480,https://img.test/i1/O1CN01_!!9.jpg");
        EXPECT_EQ(clock.slept, c.slept);
    }

    const auto requests = server_->requests();
    // One request per case, so no upload was sent twice.
    ASSERT_EQ(requests.size(), 4u);
    // The double slash at the start is part of the expected target. The upload's arguments show up
    // as folderId=11, compress=true, watermark=false and resizeWidth=620.
    const std::string address =
        "//api/upload.api?appkey=tu&folderId=11&watermark=false&_input_charset=utf-8"
        "&compress=true&resizeWidth=620&isPublic=true";
    // The boundary is fixed, so the length can be too: 16 bytes of picture and 280 of multipart
    // framing make 296. A change to the framing changes this number.
    EXPECT_EQ(requests[0].head, lines({"POST " + address + " HTTP/1.1", "Host: {host}",
                                       kDirectAgent, "Cookie: sid=S1",
                                       "Content-Type: multipart/form-data; "
                                       "boundary=---------------------------7e137ad17047c",
                                       "Accept: */*", "Referer: https://{host}" + address,
                                       "Accept-Language: zh-cn", "Content-Length: 296"}));
    EXPECT_EQ(requests[0].body, upload_body(png));
}

// A failed upload is paced like a successful one: the connection drops after 5 ms, so 1400 - 5 =
// 1395 ms are still slept before the failure is returned. Without that, a series of failures would
// hit the marketplace at full speed.
TEST_F(LocalMarketplace, UploadWithoutAnswerFailsAfterItsPace) {
    test::ScriptedAnswer dropped;
    dropped.drop_connection = true;
    server_->set_default(dropped);
    SteppingClock clock{std::chrono::milliseconds(5)};
    const PictureUploader uploader(*network_, market_, clock.pacing());
    const UploadVerdict result = uploader.upload("JPEG", {"11", "true", "false"}, "0");
    ASSERT_FALSE(result.usable());
    EXPECT_EQ(result.failure->kind, engine::FailureKind::no_answer);
    EXPECT_EQ(clock.slept, (std::vector{std::chrono::milliseconds(1395)}));
}

// The first check posts the publishing form, takes itemId and catId from its answer and then
// queries the data service. The second reuses both ids, so two checks make three requests.
TEST_F(LocalMarketplace, ProtectionCheckSubmitsTheFormOnceThenAsksOnlyTheQuery) {
    session_.replace_cookie_text("sid=1; _tb_token_=tok9; cna=2");
    test::ScriptedAnswer form_answer =
        answer("<script>go('/x?itemId=5477&catId=50010850')</script>");
    // A newer value for a cookie the session already has. The query that follows must carry cna=3
    // rather than cna=2.
    form_answer.headers = {{"Set-Cookie", "cna=3; Path=/"}};
    server_->script("/auction/publish/publish.htm", {form_answer});
    // The order matters: the pass comes first, since a refusal counts as the service's word only
    // once a pass answer has been seen.
    server_->script("/auction/container/get_data.htm",
                    {answer(R"({"imgProtect":"pass"})"), answer(R"({"imgProtect":"deny"})")});
    ProtectionCheck check(*network_, market_, session_);

    const auto first = check.check("https://img.test/i1/O1CN01_!!9.jpg");
    ASSERT_TRUE(first.ok()) << first.reason();
    EXPECT_EQ(*first, ProtectionCheck::Verdict::passed);
    EXPECT_EQ(check.item_id(), "5477");
    const auto second = check.check("https://img.test/i1/b.jpg");
    ASSERT_TRUE(second.ok()) << second.reason();
    EXPECT_EQ(*second, ProtectionCheck::Verdict::protected_picture);

    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].head,
              lines({"POST /auction/publish/publish.htm HTTP/1.1", "Host: {host}", kFormType,
                     kJsonAccept, "Accept-Language: zh-CN", kPageAgent, "Connection: Keep-Alive",
                     "Referer: https://{host}/auction/publish/publish.htm",
                     "Cookie: sid=1; _tb_token_=tok9; cna=2", "Content-Length: 4104"}));
    // The form's token is the value of the session's _tb_token_ cookie.
    EXPECT_EQ(requests[0].body, publishing_form(market_.form_signature, "tok9"));
    // The cookie from the form's answer now stands first, and the old cna=2 is gone rather than
    // sent beside it. The 69 bytes are the length of the body checked next.
    EXPECT_EQ(requests[1].head,
              lines({std::string("POST ") + kDataService + " HTTP/1.1", "Host: {host}", kFormType,
                     kJsonAccept, "Accept-Language: zh-CN", kPageAgent, "Connection: Keep-Alive",
                     std::string("Referer: https://{host}") + kDataService,
                     "Cookie: cna=3; sid=1; _tb_token_=tok9", "Content-Length: 69"}));
    // Only the last part of the picture's address is sent as pic, with its "!!" left unescaped.
    EXPECT_EQ(requests[1].body,
              "catId=50010850&module=imgProtect&itemId=5477&pos=0&pic=O1CN01_!!9.jpg");
    EXPECT_EQ(requests[2].body, "catId=50010850&module=imgProtect&itemId=5477&pos=0&pic=b.jpg");
    EXPECT_EQ(session_.cookie_text(), "cna=3; sid=1; _tb_token_=tok9");
}

// Asked with an empty item id, the data service's answer says nothing of the picture: the check
// is not made, and the next one submits the form again.
TEST_F(LocalMarketplace, FormAnswerWithoutItemIdLeavesThePictureUncheckedAndIsSubmittedAgain) {
    session_.replace_cookie_text("sid=1");
    // Only the second form answer carries an item id. The default "pass" is there for the one data
    // query that may follow.
    server_->script("/auction/publish/publish.htm",
                    {answer("<html>busy</html>"), answer("x?itemId=5477&catId=50010850")});
    server_->set_default(answer("pass"));
    ProtectionCheck check(*network_, market_, session_);
    const auto unchecked = check.check("https://img.test/a.jpg");
    ASSERT_FALSE(unchecked.ok());
    // The reason must name the missing item number, so that the seller can tell this from a data
    // service that failed.
    EXPECT_NE(unchecked.reason().find("商品编号"), std::string::npos) << unchecked.reason();
    ASSERT_TRUE(check.check("https://img.test/b.jpg").ok());

    const auto requests = server_->requests();
    // Form, form, query: the first check stops after its form and sends no query, and the failure
    // is not remembered as a result.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].target, "/auction/publish/publish.htm");
    // This session has no _tb_token_ cookie; the field is still sent, with an empty value.
    EXPECT_TRUE(requests[0].body.ends_with("&_tb_token_="));
    EXPECT_EQ(requests[1].target, "/auction/publish/publish.htm");
    EXPECT_EQ(requests[2].body, "catId=50010850&module=imgProtect&itemId=5477&pos=0&pic=b.jpg");
}

// The check refuses before it touches the network, so the server's request list stays empty and
// the reason is exactly the kNoFormSignature text.
TEST_F(LocalMarketplace, WithoutAFormSignatureNothingIsAskedAndNoPictureIsChecked) {
    market_.form_signature.clear();
    ProtectionCheck check(*network_, market_, session_);
    const auto unchecked = check.check("https://img.test/a.jpg");
    ASSERT_FALSE(unchecked.ok());
    EXPECT_EQ(unchecked.reason(), kNoFormSignature);
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(LocalMarketplace, DeleteCarriesTheSessionCookiesAndKeepsTheAnswersCookies) {
    session_.replace_cookie_text("sid=1; cna=2");
    test::ScriptedAnswer deleted = answer(R"({"success":true})");
    // The request must go out with the old sid=1, and only afterwards may the answer's sid=7
    // replace it in the session.
    deleted.headers = {{"Set-Cookie", "sid=7; Path=/"}};
    server_->set_default(deleted);

    EXPECT_TRUE(delete_uploaded_picture(*network_, market_, session_, "123").ok());
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(
        requests[0].head,
        lines({"GET /redaction/redaction/json.json?cmd=json_batch_delete&file_ids=123"
               "&_input_charset=utf-8 HTTP/1.1",
               "Host: {host}", kFormType, kJsonAccept,
               "Referer: https://{host}/redaction/manager.htm?spm=686.1000925.a1zvx.d54.FsGLd1",
               "Accept-Language: zh-CN", "Accept-Encoding: gzip, deflate", kPageAgent,
               "Connection: Keep-Alive", "Cookie: sid=1; cna=2"}));
    // The replaced cookie appears once, and cna, which the answer did not mention, is kept.
    EXPECT_EQ(session_.cookie_text(), "sid=7; cna=2");
}

// Reasons reach the seller's log and report, so no part of a cookie may get into them. Both login
// values contain "SECRET", which makes one search enough for either.
TEST_F(LocalMarketplace, OperationsWithoutAnswerFailWithoutNamingTheLogin) {
    const std::string secret_sid = "sid=SECRET-5f2c";
    const std::string token = "tokSECRET-77ab";
    session_.replace_cookie_text(secret_sid + "; _tb_token_=" + token);
    // The login goes into both places because the operations differ: refresh and upload send the
    // store's cookies, check and delete the session's.
    ASSERT_TRUE(network_->cookie_store().add_cookie(server_->url("/"), secret_sid));
    SteppingClock clock{std::chrono::milliseconds(1400)};
    const PictureUploader uploader(*network_, market_, clock.pacing());
    // One check serves two cases. The dropped form leaves it without an item id, so the second
    // case submits the form again and meets the empty answer.
    ProtectionCheck check(*network_, market_, session_);

    test::ScriptedAnswer dropped;
    dropped.drop_connection = true;
    struct Case {
        const char* name;
        test::ScriptedAnswer answer;
        std::function<std::string()> reason;
    };
    // The operations are wrapped in functions so that each runs inside the loop, after its own
    // answer has been set; called here, they would all meet the server's initial default.
    const std::vector<Case> cases = {
        {"refresh", dropped,
         [&] { return refresh_problem_text(refresh_folders(*network_, market_, session_)); }},
        {"upload", dropped,
         [&] {
             return engine::reason_text(
                 *uploader.upload("JPEG", {"11", "true", "false"}, "0").failure);
         }},
        {"check without answer", dropped,
         [&] { return check.check("https://img.test/a.jpg").reason(); }},
        {"check with an empty answer", answer(""),
         [&] { return check.check("https://img.test/a.jpg").reason(); }},
        {"delete", dropped,
         [&] { return delete_uploaded_picture(*network_, market_, session_, "1").reason(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->set_default(c.answer);
        const std::string reason = c.reason();
        // Checked first, because an empty reason would pass the search for "SECRET" without
        // showing anything.
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(reason.find("SECRET"), std::string::npos) << reason;
    }
}

}  // namespace
}  // namespace picmove::imagespace
