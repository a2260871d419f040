// The upload step of a run, through a whole processing run against a local marketplace: the
// picture is downloaded, uploaded, checked and its row rewritten or emptied, and the package
// saved.

#include "imagespace/upload/image_space_upload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/run/processing_run.h"
#include "engine/run_test_support.h"
#include "net/network.h"
#include "support/recording_server.h"
#include "support/test_certificates.h"
#include "support/test_folder.h"
#include "support/wait_until.h"

namespace picmove::imagespace {
namespace {

using namespace std::string_literals;

// The s suffix makes the first piece a std::string with its length, so the zero bytes in it
// survive; as a plain literal it would end at the first \x00, after four bytes. With the suffix
// the body is 12 + 300 + 2 = 314 bytes, from the JPEG start marker to the end marker.
const std::string kJpeg =
    "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01"s + std::string(300, 'j') + "\xFF\xD9";
// Two values return later in a case's checks: the address in the rewritten row, and 9001 in the
// delete request.
constexpr const char* kUploaded =
    R"({"fileId":"9001","folderId":"11","size":"20480","pix":"620x620",)"
    R"("url":"https://img.test/up/9001.jpg","fileName":"123.jpg"})";
// The double slash belongs to the address the client builds, so a single one would match no upload
// request here. The query follows the path, hence the prefix comparisons below.
constexpr const char* kUploadPath = "//api/upload.api";
constexpr const char* kDataPath = "/auction/container/get_data.htm";

test::ScriptedAnswer answer(std::string body) {
    test::ScriptedAnswer scripted;
    scripted.body = std::move(body);
    return scripted;
}

// No answer arrives at all, which differs from an answer with an empty body.
test::ScriptedAnswer dropped() {
    test::ScriptedAnswer scripted;
    scripted.drop_connection = true;
    return scripted;
}

// One run of one row against a local marketplace, with the session of a confirmed login.
class UploadingRun {
  public:
    UploadingRun(const test::TestAuthority& authority, bool delete_protected)
        : server_(test::RecordingServer::start_https(authority.server)),
          network_(settings(authority)),
          market_{server_->host(), server_->host(), server_->host(), server_->host(),
                  std::string(106, 'S') + "%3D%3D"},
          // The pace is the uploader's own concern; these runs need not wait for it.
          uploader_(network_, market_,
                    {[] { return std::chrono::steady_clock::now(); }, [](auto) {}}),
          check_(network_, market_, session_),
          options_(options(delete_protected)),
          step_(network_, market_, session_, uploader_, check_, options_) {
        server_->script("/a.jpg", {answer(kJpeg)});
        server_->script("/auction/publish/publish.htm", {answer("x?itemId=5477&catId=50010850")});
        server_->script("/redaction/manager.htm", {answer(R"({"name":"a","id":"11","type":"0"})")});
        server_->set_default(answer(R"({"success":true})"));
        session_.replace_folder_ids({"11"});
        EXPECT_TRUE(session_.confirm("sid=1; _tb_token_=tok9", {"11", true, false}));
    }

    test::RecordingServer& server() { return *server_; }
    engine::testing::RecordingObserver& observer() { return observer_; }
    std::string picture() const { return server_->url("/a.jpg"); }
    // The package as it was before the run.
    std::string package_with(const std::string& description) const {
        return "title,description\r\nx,\"" + description + "\"\r\n";
    }
    std::string element(char marker) const {
        return marker == '>' ? "<img>" + picture() + "</img>" : "<img src=\"" + picture() + "\">";
    }
    std::string saved() const { return engine::testing::read_file(package_file()); }
    std::string package_text() const { return package_->text(); }
    // The process's check has had a pass answer, the data service's next one.
    void learn_pass_answer() {
        const auto passed = check_.check("https://img.test/warm.jpg");
        ASSERT_TRUE(passed.ok()) << passed.reason();
        ASSERT_EQ(*passed, ProtectionCheck::Verdict::passed);
    }

    engine::ProcessingRun& start(char marker) {
        // The file starts out empty, so the text that saved() finds after a run was written by
        // that run.
        engine::testing::write_file(package_file(), "");
        package_ = std::make_unique<engine::PackageText>(package_with(element(marker)));
        // u8string() yields char8_t in C++20, which does not convert to std::string, so the bytes
        // are copied through iterators below.
        const std::u8string dir = folder_.path().u8string();
        run_ = std::make_unique<engine::ProcessingRun>(
            engine::RunSetup{{marker + picture()},
                             {package_file(), std::string(dir.begin(), dir.end()) + "/", "shop"},
                             *package_,
                             options_,
                             network_,
                             observer_,
                             {&step_}});
        run_->start();
        return *run_;
    }

  private:
    // The constructor calls this while most members do not exist yet; it may use only folder_,
    // which is declared first. The authority's certificate is written there so that the network
    // accepts the local server.
    net::NetworkSettings settings(const test::TestAuthority& authority) const {
        EXPECT_TRUE(test::write_text_file(folder_.path() / "ca.pem", authority.ca_pem));
        net::NetworkSettings network_settings;
        network_settings.ca_bundle = (folder_.path() / "ca.pem").string();
        return network_settings;
    }
    static config::MovingOptions options(bool delete_protected) {
        config::MovingOptions moving;
        moving.upload = true;
        moving.delete_protected_pictures = delete_protected;
        return moving;
    }
    std::filesystem::path package_file() const { return folder_.path() / "shop.csv"; }

    // Members are built in this order and destroyed in reverse. folder_ must precede network_,
    // whose settings write into it, and server_ must precede market_, which asks it for its host.
    // run_ comes last so that it goes before the package, observer and step it was given.
    test::TestFolder folder_;
    std::unique_ptr<test::RecordingServer> server_;
    net::Network network_;
    Marketplace market_;
    Session session_;
    PictureUploader uploader_;
    ProtectionCheck check_;
    config::LiveOptions options_;
    ImageSpaceUpload step_;
    engine::testing::RecordingObserver observer_;
    std::unique_ptr<engine::PackageText> package_;
    std::unique_ptr<engine::ProcessingRun> run_;
};

struct Case {
    const char* name;
    char marker;
    bool delete_protected;
    std::vector<test::ScriptedAnswer> uploads;
    std::vector<test::ScriptedAnswer> checks;
    // What the saved package's description holds; empty: the element as it was.
    std::string description;
    int upload_requests;
    bool deleted;
    std::string log_piece;
    // The process has had a pass answer before the run, so that the others can be judged.
    bool pass_known = true;
};

TEST(ImageSpaceUpload, RowsOfARunAreUploadedCheckedAndRewritten) {
    const auto authority = test::make_test_authority("picmove marketplace CA");
    const std::string uploaded_img = "<img src=\"https://img.test/up/9001.jpg\">";
    const std::string failed_line =
        "  第:1/1 张 图片 上传失败，已自动留在列表内，处理完后请点【开始处理】重试！\r\n";
    const std::string done_line = "  上传第1/1 张 图片到图片空间成功 \r\n";
    const std::vector<Case> cases = {
        {"a picture in an element goes up at the description's width",
         '>',
         false,
         {answer(kUploaded)},
         {},
         "<img>https://img.test/up/9001.jpg</img>",
         1,
         false,
         done_line},
        {"an upload without address is tried once more",
         '"',
         false,
         {answer("{}"), answer(kUploaded)},
         {},
         uploaded_img,
         2,
         false,
         done_line},
        {"two uploads without address leave the row as it was",
         '"',
         false,
         {answer(""), answer("<html>login</html>")},
         {},
         "",
         2,
         false,
         failed_line},
        {"a protected picture leaves the image space and the package",
         '"',
         true,
         {answer(kUploaded)},
         {answer(R"({"imgProtect":"deny"})")},
         "<img src=\"\">",
         1,
         true,
         " 张 图片有保护已置空 \r\n"},
        {"a picture that passes is rewritten",
         '"',
         true,
         {answer(kUploaded)},
         {answer(R"({"imgProtect":"pass"})")},
         uploaded_img,
         1,
         false,
         done_line},
        {"a check that gets no answer counts the picture as not protected",
         '"',
         true,
         {answer(kUploaded)},
         {dropped()},
         uploaded_img,
         1,
         false,
         " 张 图片未能检查保护，按未保护处理\r\n"},
        // What the data service says of its pictures is known only from its pass answers: an
        // answer without "pass" in another form says nothing.
        {"a busy service keeps the picture",
         '"',
         true,
         {answer(kUploaded)},
         {answer(R"({"success":false,"message":"系统繁忙，请稍后再试"})")},
         uploaded_img,
         1,
         false,
         " 张 图片未能检查保护，按未保护处理\r\n"},
        {"an empty object keeps the picture",
         '"',
         true,
         {answer(kUploaded)},
         {answer("{}")},
         uploaded_img,
         1,
         false,
         " 张 图片未能检查保护，按未保护处理\r\n"},
        {"an answer cut short keeps the picture",
         '"',
         true,
         {answer(kUploaded)},
         {answer(R"({"imgProtect":"fa)")},
         uploaded_img,
         1,
         false,
         " 张 图片未能检查保护，按未保护处理\r\n"},
        {"a word keeps the picture",
         '"',
         true,
         {answer(kUploaded)},
         {answer("error")},
         uploaded_img,
         1,
         false,
         " 张 图片未能检查保护，按未保护处理\r\n"},
        {"without a pass answer before, a refusal is asked again at the end and kept",
         '"',
         true,
         {answer(kUploaded)},
         {answer(R"({"imgProtect":"deny"})"), answer(R"({"imgProtect":"deny"})")},
         uploaded_img,
         1,
         false,
         " 张 图片未能检查保护，按未保护处理\r\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UploadingRun run(authority, c.delete_protected);
        run.server().script(kUploadPath, c.uploads);
        std::vector<test::ScriptedAnswer> checks = c.checks;
        if (c.delete_protected && c.pass_known) {
            checks.insert(checks.begin(), answer(R"({"imgProtect":"pass"})"));
        }
        run.server().script(kDataPath, checks);
        if (c.delete_protected && c.pass_known) {
            run.learn_pass_answer();
        }
        run.start(c.marker);
        const auto end = run.observer().wait_end();
        ASSERT_TRUE(end.has_value());

        EXPECT_EQ(run.saved(),
                  run.package_with(c.description.empty() ? run.element(c.marker) : c.description));
        const bool failed = c.log_piece == failed_line;
        EXPECT_EQ(end->counts.done, 1);
        EXPECT_EQ(end->counts.upload_failed, failed ? 1 : 0);
        EXPECT_EQ(run.observer().finished(), failed ? std::vector<int>{} : std::vector<int>{0});
        EXPECT_EQ(run.observer().lines_with(c.log_piece).size(), 1u);

        int uploads = 0;
        bool deleted = false;
        for (const auto& request : run.server().requests()) {
            if (request.target.starts_with(kUploadPath)) {
                ++uploads;
                EXPECT_EQ(request.target.find("resizeWidth=620") != std::string::npos,
                          c.marker == '>');
            }
            deleted = deleted || request.target.find("file_ids=9001&") != std::string::npos;
        }
        EXPECT_EQ(uploads, c.upload_requests);
        EXPECT_EQ(deleted, c.deleted);
    }
}

// The package holds the address after a double quote, the row after a single one: the upload
// has nothing to point at it, and the picture has not been moved.
TEST(ImageSpaceUpload, AnUploadThePackageCannotPointAtIsNotCountedMoved) {
    const auto authority = test::make_test_authority("picmove marketplace CA");
    UploadingRun run(authority, false);
    run.server().script(kUploadPath, {answer(kUploaded)});
    run.start('\'');
    const auto end = run.observer().wait_end();
    ASSERT_TRUE(end.has_value());

    EXPECT_EQ(end->counts.done, 0);
    EXPECT_EQ(end->counts.failed, 1);
    EXPECT_TRUE(run.observer().finished().empty());
    EXPECT_EQ(run.package_text(), run.package_with(run.element('\'')));
    EXPECT_EQ(run.observer()
                  .lines_with("  第:1/1 张 图片 在数据包中找不到原地址，图片未转移，已留在列表内 " +
                              run.picture() + "\r\n")
                  .size(),
              1u);
}

TEST(ImageSpaceUpload, AStopDuringTheUploadLeavesTheRowUntouched) {
    const auto authority = test::make_test_authority("picmove marketplace CA");
    UploadingRun run(authority, false);
    test::ScriptedAnswer held = answer(kUploaded);
    // The server keeps the answer back, which leaves the upload pending until release_held().
    held.held = true;
    run.server().script(kUploadPath, {held});
    engine::ProcessingRun& processing = run.start('"');
    // Without this wait the stop could come before the upload has begun, and the test would prove
    // nothing about it.
    ASSERT_TRUE(test::wait_until([&] {
        for (const auto& request : run.server().requests()) {
            if (request.target.starts_with(kUploadPath)) {
                return true;
            }
        }
        return false;
    }));

    ASSERT_TRUE(processing.stop(engine::ProcessingRun::StopChoice::discard));
    const auto end = run.observer().wait_end();
    // Releasing only after wait_end shows that the run ends without the upload's answer. It comes
    // before the assertion so that the answer is released even if no end was seen.
    run.server().release_held();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, engine::RunEndKind::stopped);
    EXPECT_EQ(run.package_text(), run.package_with(run.element('"')));
    // Both the success line and the failure line contain this word, so its absence rules out
    // either outcome.
    EXPECT_TRUE(run.observer().lines_with("上传").empty());
    EXPECT_TRUE(run.observer().finished().empty());
}

}  // namespace
}  // namespace picmove::imagespace
