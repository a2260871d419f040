// picmove-cli folders against a local marketplace over https, with the login the window would
// have left in the per-user cookie store.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "cli_program.h"
#include "net/cookie_store.h"
#include "net/network.h"
#include "support/recording_server.h"
#include "support/system/platform.h"
#include "support/test_certificates.h"
#include "support/test_folder.h"
#include "unwritable_jar.h"

namespace picmove {
namespace {

namespace fs = std::filesystem;

// The part after the "=" is repeated as a literal in expect_no_secret, and the same goes for
// kToken. Change them together: with only one side changed, those checks would search the output
// for text no cookie holds and pass whatever the command prints.
constexpr const char* kSid = "sid=SECRET-4d1e";
constexpr const char* kToken = "_tb_token_=tokSECRET-9a7c";

using test::CliRun;

test::ScriptedAnswer answer(std::string body) {
    test::ScriptedAnswer scripted;
    scripted.body = std::move(body);
    return scripted;
}

class CliFoldersTest : public ::testing::Test {
  protected:
    // The order matters: the server has to be running before the options file is written, because
    // its host goes into manager_host. The file also names ca.pem as ca_bundle, so that the
    // command accepts the certificate this authority made for the server.
    void SetUp() override {
        const auto authority = test::make_test_authority("picmove folders CA");
        ASSERT_TRUE(test::write_text_file(dir_ / "ca.pem", authority.ca_pem));
        server_ = test::RecordingServer::start_https(authority.server);
        ASSERT_TRUE(test::write_text_file(
            options_, "[SETTINGS]\r\nmanager_host=" + server_->host() +
                          "\r\nca_bundle=" + base::utf8_of(dir_ / "ca.pem") + "\r\n"));
    }

    // The window's data folder, where the command looks for the cookie jar.
    fs::path data_home() const { return dir_ / "data"; }
    fs::path jar() const { return data_home() / "picmove" / "cookies.txt"; }

    // Cookies as the login in the window left them in its jar: without expiry, as a
    // marketplace's session cookies come.
    void store_cookies(const std::string& url, const std::vector<std::string>& cookies) {
        fs::create_directories(jar().parent_path());
        net::NetworkSettings settings;
        settings.cookie_jar = jar();
        // The network lives only inside this helper. It is gone before a test starts the command,
        // which therefore gets the cookies from the jar on disk and from nowhere else.
        net::Network network(settings);
        for (const auto& cookie : cookies) {
            // A failing ASSERT returns from this helper only; the calling test is marked failed
            // but runs on.
            ASSERT_TRUE(network.cookie_store().add_cookie(url, cookie));
        }
    }
    // The server's own address is used, so that the cookies belong to the host that manager_host
    // names.
    void store_login() { store_cookies(server_->url("/"), {kSid, kToken}); }

    // Binary mode keeps line ends as they are, which the byte comparison of the jar needs. A file
    // that cannot be opened reads as an empty string.
    static std::string read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

    // Only the fixed beginning of the line, up to the colon. The cause that follows it is left out
    // of the comparison.
    std::string unkept_line() const {
        return "picmove-cli: 登录信息无法保存到 " + base::utf8_of(jar()) + "：";
    }

    // The variables point the command at data_home(), so it looks for the jar inside the test
    // folder and not in the data folder of whoever runs the tests.
    CliRun run_folders() {
        return test::run_command(PICMOVE_CLI, "folders --options " + test::quoted(options_), dir_,
                                 test::user_data_variables(data_home()));
    }

    // Looks for the bare values without the cookie names, so a value printed on its own is caught
    // as well, on either stream.
    static void expect_no_secret(const CliRun& run) {
        for (const std::string secret : {"SECRET-4d1e", "tokSECRET-9a7c"}) {
            EXPECT_EQ(run.out.find(secret), std::string::npos);
            EXPECT_EQ(run.err.find(secret), std::string::npos);
        }
    }

    // Members are initialised in the order they are declared: dir_ refers to a path inside folder_
    // and options_ is built from dir_, so folder_ has to stay first.
    test::TestFolder folder_;
    const fs::path& dir_ = folder_.path();
    const fs::path options_ = dir_ / "options.ini";
    std::unique_ptr<test::RecordingServer> server_;
};

TEST_F(CliFoldersTest, ListsTheFoldersWithTheWindowsLogin) {
    store_login();
    // The folder name is served in GBK while the expected output holds it in UTF-8, so this also
    // covers the conversion.
    server_->script("/redaction/manager.htm",
                    {answer(R"([{"name":")" + base::utf8_to_gbk("宝贝图片") +
                            R"(","id":"11","type":"0"},{"name":"b","id":"12","type":"0"}])")});

    const CliRun listed = run_folders();
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.out, "11\t宝贝图片\n12\tb\n");
    expect_no_secret(listed);
    const auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/redaction/manager.htm");
    const std::string& head = requests[0].head;
    // Searching with the line break in front finds the header only at the start of a line. Adding
    // 2 then skips the "\r\n", and the line runs to the next one.
    const auto cookie_at = head.find("\r\nCookie: ");
    ASSERT_NE(cookie_at, std::string::npos) << head;
    const auto line_at = cookie_at + 2;
    const std::string cookie_line = head.substr(line_at, head.find("\r\n", line_at) - line_at);
    // Each cookie is looked for on its own, because their order in the header is not part of what
    // is tested.
    for (const std::string cookie : {kSid, kToken}) {
        EXPECT_NE(cookie_line.find(cookie), std::string::npos) << cookie;
    }
}

// The folders are read with the same limits as every request of the program: one out of its
// range is refused before anything is asked.
TEST_F(CliFoldersTest, ASettingOutsideItsRangeIsRefusedBeforeAnythingIsAsked) {
    // With a login in place, the refusal can only come from the setting: 5 lies below the lower
    // bound of 10.
    store_login();
    ASSERT_TRUE(test::write_text_file(
        options_, "[SETTINGS]\r\nmanager_host=" + server_->host() + "\r\nmax_picture_time=5\r\n"));
    const CliRun refused = run_folders();
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("max_picture_time=5 超出范围 10–86400"), std::string::npos)
        << refused.err;
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(CliFoldersTest, WithoutALoginInTheStoreSaysSoAndAsksNothing) {
    const CliRun no_jar = run_folders();
    EXPECT_EQ(no_jar.exit_code, 1);
    EXPECT_EQ(no_jar.out, "");
    EXPECT_NE(no_jar.err.find("没有图片空间的登录"), std::string::npos) << no_jar.err;
    // This has to be checked before store_cookies below, which creates the jar itself. It shows
    // that the command does not make one just by looking for a login.
    EXPECT_FALSE(fs::exists(jar()));

    // Cookies of another site are no login to the image space.
    store_cookies("https://elsewhere.test/", {kSid});
    const CliRun other_site = run_folders();
    EXPECT_EQ(other_site.exit_code, 1);
    EXPECT_EQ(other_site.out, "");
    EXPECT_NE(other_site.err.find("没有图片空间的登录"), std::string::npos) << other_site.err;
    expect_no_secret(other_site);
    EXPECT_TRUE(server_->requests().empty());
}

TEST_F(CliFoldersTest, ALoginNoLongerAcceptedAsksToLogInAgain) {
    store_login();
    test::ScriptedAnswer dropped;
    dropped.drop_connection = true;
    // A page that is not the folder list and a connection dropped without an answer both have to
    // end in the same advice to log in again.
    const std::vector<std::pair<const char*, test::ScriptedAnswer>> cases = {
        {"login page instead of the folders", answer("<html>login</html>")},
        {"no answer", dropped},
    };
    for (const auto& [name, page] : cases) {
        SCOPED_TRACE(name);
        server_->script("/redaction/manager.htm", {page});
        const CliRun refused = run_folders();
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("请在窗口程序里重新登录图片空间"), std::string::npos)
            << refused.err;
        expect_no_secret(refused);
    }
}

// A jar the store cannot write still gives the window's login: the folders are listed, and the
// command says first that what the marketplace renews is not kept. A jar it can write gets no
// such line.
TEST_F(CliFoldersTest, AJarThatCannotBeWrittenIsNamedAndStillGivesTheLogin) {
    store_login();
    // Taken before both rounds and compared after the second. The writable round goes first, so it
    // has to leave the jar byte for byte the same too.
    const std::string bytes = read(jar());
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "not writable");
        server_->script("/redaction/manager.htm",
                        {answer(R"([{"name":"b","id":"12","type":"0"}])")});
        // An optional, so that the jar is locked in one round only and stays locked until the end
        // of that round, past the command's run and the reading of the jar.
        std::optional<test::UnwritableJar> locked;
        if (!writable) {
            locked.emplace(jar());
        }
        const CliRun listed = run_folders();
        EXPECT_EQ(listed.exit_code, 0) << listed.err;
        EXPECT_EQ(listed.out, "12\tb\n");
        if (writable) {
            EXPECT_EQ(listed.err.find("登录信息无法保存"), std::string::npos) << listed.err;
        } else {
            // rfind with position 0 tries only the very start, so this says that the error output
            // begins with the line.
            EXPECT_EQ(listed.err.rfind(unkept_line(), 0), 0u) << listed.err;
            EXPECT_NE(listed.err.find("不会保留"), std::string::npos) << listed.err;
            EXPECT_EQ(read(jar()), bytes);
        }
        expect_no_secret(listed);
    }
}

// A marketplace whose certificate the configured authorities do not vouch for is named as such,
// not as a login to make again, and the login's cookies never reach it.
TEST_F(CliFoldersTest, AnUntrustedCertificateIsNamedInsteadOfTheLogin) {
    store_login();
    // The server keeps the certificate from SetUp's authority, so a bundle holding only this one
    // cannot vouch for it.
    const auto other = test::make_test_authority("picmove other CA");
    ASSERT_TRUE(test::write_text_file(dir_ / "other.pem", other.ca_pem));
    const std::pair<const char*, std::string> cases[] = {
        {"the system's authorities", ""},
        {"another authority", base::utf8_of(dir_ / "other.pem")},
    };
    for (const auto& [name, ca_bundle] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(
            test::write_text_file(options_, "[SETTINGS]\r\nmanager_host=" + server_->host() +
                                                "\r\nca_bundle=" + ca_bundle + "\r\n"));
        const CliRun refused = run_folders();
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.rfind("picmove-cli: 图片空间的证书不被信任，无法读取文件夹（", 0), 0u)
            << refused.err;
        EXPECT_NE(refused.err.find("请检查 ca_bundle 设置或网络环境\n"), std::string::npos)
            << refused.err;
        // Not even the word for login may appear, since logging in again would not help against a
        // certificate.
        EXPECT_EQ(refused.err.find("登录"), std::string::npos) << refused.err;
        expect_no_secret(refused);
    }
    // Holds for both rounds together: the connection is given up before a request with the cookies
    // is sent.
    EXPECT_TRUE(server_->requests().empty());
}

}  // namespace
}  // namespace picmove
