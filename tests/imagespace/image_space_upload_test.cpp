// The upload step of a run, through a whole processing run against a local marketplace: the
// picture is downloaded, uploaded, checked and its row rewritten or emptied, and the package
// saved.

#include "imagespace/image_space_upload.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/processing_run.h"
#include "engine/run_test_support.h"
#include "net/network.h"
#include "support/recording_server.h"
#include "support/test_certificates.h"
#include "support/test_folder.h"

namespace picmove::imagespace {
namespace {

using namespace std::string_literals;

const std::string kJpeg =
    "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01"s + std::string(300, 'j') + "\xFF\xD9";
constexpr const char* kUploaded =
    R"({"fileId":"9001","folderId":"11","size":"20480","pix":"620x620",)"
    R"("url":"https://img.test/up/9001.jpg","fileName":"123.jpg"})";
constexpr const char* kUploadPath = "//api/upload.api";
constexpr const char* kDataPath = "/auction/container/get_data.htm";

test::ScriptedAnswer answer(std::string body) {
    test::ScriptedAnswer scripted;
    scripted.body = std::move(body);
    return scripted;
}

test::ScriptedAnswer dropped() {
    test::ScriptedAnswer scripted;
    scripted.drop_connection = true;
    return scripted;
}

struct Case {
    const char* name;
    char marker;
    bool delete_protected;
    std::vector<test::ScriptedAnswer> uploads;
    std::vector<test::ScriptedAnswer> checks;
    // What the saved package's description holds, "{picture}" standing for the address.
    std::string description;
    int upload_requests;
    bool deleted;
    std::string log_piece;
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
         "<img src=\"{picture}\">",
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
         " 张 图片的保护检查无法进行，按未保护处理："},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TestFolder folder;
        ASSERT_TRUE(test::write_text_file(folder.path() / "ca.pem", authority.ca_pem));
        auto server = test::RecordingServer::start_https(authority.server);
        server->script("/a.jpg", {answer(kJpeg)});
        server->script(kUploadPath, c.uploads);
        server->script("/auction/publish/publish.htm", {answer("x?itemId=5477&catId=50010850")});
        server->script(kDataPath, c.checks);
        server->set_default(answer(R"({"success":true})"));

        net::NetworkSettings settings;
        settings.ca_bundle = (folder.path() / "ca.pem").string();
        net::Network network(settings);
        const std::string host = server->host();
        const Marketplace market{host, host, host, host, std::string(106, 'S') + "%3D%3D"};
        Session session;
        session.replace_folder_ids({"11"});
        ASSERT_TRUE(session.confirm("sid=1; _tb_token_=tok9", {0, true, false}));
        const PictureUploader uploader(
            network, market, {[] { return std::chrono::steady_clock::now(); }, [](auto) {}});
        ProtectionCheck check(network, market, session);
        config::MovingOptions moving;
        moving.upload = true;
        moving.delete_protected_pictures = c.delete_protected;
        const config::LiveOptions options(moving);
        ImageSpaceUpload step(network, market, session, uploader, check, options);

        const std::string picture = server->url("/a.jpg");
        const std::string row = c.marker + picture;
        const std::string element =
            c.marker == '>' ? "<img>" + picture + "</img>" : "<img src=\"" + picture + "\">";
        const std::string head = "title,description\r\n";
        engine::testing::write_file(folder.path() / "shop.csv", "");
        engine::PackageText package(head + "x,\"" + element + "\"\r\n");
        const std::u8string dir = folder.path().u8string();
        engine::testing::RecordingObserver observer;
        engine::ProcessingRun run(
            {{row},
             {folder.path() / "shop.csv", std::string(dir.begin(), dir.end()) + "/", "shop"},
             package,
             options,
             network,
             observer,
             {&step}});
        run.start();
        const auto end = observer.wait_end();
        ASSERT_TRUE(end.has_value());

        std::string description = c.description;
        if (const auto at = description.find("{picture}"); at != std::string::npos) {
            description.replace(at, 9, picture);
        }
        EXPECT_EQ(engine::testing::read_file(folder.path() / "shop.csv"),
                  head + "x,\"" + description + "\"\r\n");
        const bool failed = c.log_piece == failed_line;
        EXPECT_EQ(end->counts.done, 1);
        EXPECT_EQ(end->counts.upload_failed, failed ? 1 : 0);
        EXPECT_EQ(observer.finished(), failed ? std::vector<int>{} : std::vector<int>{0});
        EXPECT_EQ(observer.lines_with(c.log_piece).size(), 1u);

        int uploads = 0;
        bool deleted = false;
        for (const auto& request : server->requests()) {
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

}  // namespace
}  // namespace picmove::imagespace
