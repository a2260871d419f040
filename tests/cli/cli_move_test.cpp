// picmove-cli move against pictures served from 127.0.0.1: the saved package, the picture folder
// and what a second listing finds, for each download failure policy; and runs that upload into
// the marketplace simulator instead.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "base/text/base64.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "base/text/path_text.h"
#include "cli_program.h"
#include "engine/rewrite/package_text.h"
#include "engine/run/picture_bytes.h"
#include "net/cookie_store.h"
#include "net/network.h"
#include "support/marketplace_simulator.h"
#include "support/package_generator.h"
#include "support/recording_server.h"
#include "support/system/file_kinds.h"
#include "support/system/platform.h"
#include "support/system/spawned_program.h"
#include "support/test_certificates.h"
#include "support/test_folder.h"
#include "support/test_pictures.h"
#include "support/wait_until.h"
#include "unwritable_jar.h"

namespace picmove {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

using test::CliRun;
using test::quoted;

// Reads in binary mode, because the packages hold \r\n, GBK and zero bytes that must be compared
// unchanged. A file that cannot be opened gives an empty string, the same as an empty file.
std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Replaces the whole file. The stream is a temporary that closes at the end of the statement, so
// the bytes are in the file before the caller starts the command. A failed write is not reported
// here.
void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// picmove-cli started with these arguments, its standard output and error going to the files;
// nothing when it could not be started.
std::optional<test::SpawnedProgram> spawn_cli(
    std::vector<std::string> arguments, const fs::path& out, const fs::path& err,
    const test::SpawnedProgram::Environment& environment = {}) {
    arguments.insert(arguments.begin(), PICMOVE_CLI);
    return test::SpawnedProgram::start(std::move(arguments), out, err, environment);
}

// What move prints before its table by host: the completion figures and note.
std::string completion_part(const std::string& out) {
    return out.substr(0, out.find("来源主机\t"));
}

// Sets nothing but the body; status, delays and pieces keep the defaults of ScriptedAnswer until a
// test changes them.
test::ScriptedAnswer answer(std::string body) {
    test::ScriptedAnswer a;
    a.body = std::move(body);
    return a;
}

const std::string kJpeg = test::jpeg_picture(std::string(500, 'j'));
const std::string kPng = test::png_picture(std::string(400, 'p'));
const std::string kGif = test::gif_picture(std::string(300, 'g'));
const std::string kBmp = "BM\x36\x03\x00\x00\x00\x00"s + std::string(300, 'b');
const std::string kTiff = "MM\x00\x2A\x00\x00\x00\x08"s + std::string(300, 't');
const std::string kHtml = "<html><head><title>shop</title></head><body>moved</body></html>";
const std::string kLocalJpeg = test::jpeg_picture("local");

class CliMoveTest : public ::testing::Test {
  protected:
    // googletest builds a new fixture for every test and every parameter, so the server's request
    // log starts empty each time. Within one test it keeps growing over all runs.
    CliMoveTest() { server_ = test::RecordingServer::start_http(); }

    // environment: variables set for the command.
    CliRun run(const std::string& arguments,
               const test::SpawnedProgram::Environment& environment = {}) {
        return test::run_command(PICMOVE_CLI, arguments, dir_, environment);
    }

    // more follows the fall line directly. A bare key such as tmsj=1 therefore lands in the DL_PIC
    // section, while text that opens with its own section header starts a new one. Each call
    // rewrites the same options.ini, so only the last policy written is in force.
    fs::path options_with_policy(int policy, const std::string& more = "") {
        const fs::path options = dir_ / "options.ini";
        write(options, "[DL_PIC]\r\nfall=" + std::to_string(policy) + "\r\n" + more);
        return options;
    }

    fs::path picture_folder() const { return dir_ / fs::path(u8"shop描述图片"); }
    // An empty folder and a server of its own whose picture waits until let go (a held answer,
    // once let go, is let go for good): a package can change while its run waits. The picture's
    // address.
    std::string hold_the_picture() {
        for (const auto& entry : fs::directory_iterator(dir_)) {
            fs::remove_all(entry.path());
        }
        server_ = test::RecordingServer::start_http();
        test::ScriptedAnswer held = answer(kJpeg);
        held.held = true;
        server_->set_default(held);
        return server_->url("/a.jpg");
    }
    std::map<std::string, std::string> stored_pictures() const {
        std::map<std::string, std::string> pictures;
        if (fs::is_directory(picture_folder())) {
            for (const auto& entry : fs::directory_iterator(picture_folder())) {
                pictures[base::utf8_of(entry.path().filename())] = read(entry.path());
            }
        }
        return pictures;
    }

    // Must stay declared before dir_, which is initialised from it; members are initialised in the
    // order of their declaration. Being first also means it is destroyed last, after the server.
    test::TestFolder folder_;
    const fs::path& dir_ = folder_.path();
    std::unique_ptr<test::RecordingServer> server_;
};

// One picture of every kind the server serves, in the forms a package holds them.
struct PlantedPicture {
    // The path on the local server; the package holds the full address made from it by
    // server_->url.
    std::string path;
    std::string bytes;  // what the row's picture is; empty for one that fails
    // The character right before the address: a quote for a src attribute, '>' for an address that
    // stands as text between <img> and </img>. The command prints it in front of the address when
    // it lists the row.
    char marker = '"';
};

class CliMovePolicyTest : public CliMoveTest, public ::testing::WithParamInterface<int> {
  protected:
    CliMovePolicyTest() {
        server_->script("/a.jpg", {answer(kJpeg)});
        server_->script("/b.png", {answer(kPng)});
        server_->script("/c.gif", {answer(kGif)});
        server_->script("/d.bmp", {answer(kBmp)});
        server_->script("/e.tif", {answer(kTiff)});
        server_->script("/page.html", {answer(kHtml)});
        test::ScriptedAnswer not_found = answer("<html><h1>404 Not Found</h1></html>");
        not_found.status = 404;
        server_->script("/missing.jpg", {not_found});
        server_->script("/noinput.jpg", {answer("No input file specified.\n")});
        server_->script("/placeholder.gif", {answer(std::string(engine::kPlaceholderGif))});
        test::ScriptedAnswer slow = answer(kJpeg + "slow");
        slow.delay = 300ms;
        slow.pieces = 4;
        slow.piece_delay = 150ms;
        server_->script("/slow.jpg", {slow});
        test::ScriptedAnswer dropped;
        dropped.drop_connection = true;
        server_->script("/dropped.jpg", {dropped});
        server_->script("/f.jpg", {answer(kJpeg + "content")});

        planted_ = {{"/a.jpg", kJpeg},        {"/b.png", kPng},
                    {"/c.gif", kGif},         {"/d.bmp", kBmp},
                    {"/e.tif", kTiff},        {"/page.html", ""},
                    {"/missing.jpg", ""},     {"/noinput.jpg", ""},
                    {"/placeholder.gif", ""}, {"/slow.jpg", kJpeg + "slow"},
                    {"/dropped.jpg", ""},     {"/f.jpg", kJpeg + "content", '>'}};
        std::string description = "<P>" + base::utf8_to_gbk("正品保证 質量上乘") + "</P>";
        for (const auto& p : planted_) {
            description += p.marker == '>' ? "<img>" + server_->url(p.path) + "</img>"
                                           : "<IMG src=\"\"" + server_->url(p.path) + "\"\">";
        }
        package_text_ = "version 1.00\r\ntitle,description,picture\r\n\"item\",\"" + description +
                        "\",\"ab12:1:0:|;\"\r\n";
        write(package(), package_text_);
        fs::create_directories(dir_ / "shop");
        write(dir_ / "shop" / "ab12.tbi", kLocalJpeg);
    }

    fs::path package() const { return dir_ / "shop.csv"; }
    // Builds the address the saved package should hold from the engine's own naming functions, so
    // the test checks that the command uses them consistently, not what the names look like. It
    // needs the picture's bytes, so it is called only for entries that succeed.
    std::string stored_address(const PlantedPicture& p) const {
        const fs::path file =
            picture_folder() / engine::picture_file_name(server_->url(p.path), p.bytes);
        return engine::local_picture_address(p.marker, file);
    }

    std::vector<PlantedPicture> planted_;
    std::string package_text_;
};

TEST_P(CliMovePolicyTest, SavesThePackageStoresThePicturesAndLeavesTheFailedRows) {
    const int policy = GetParam();
    const CliRun moved =
        run("move " + quoted(package()) + " --options " + quoted(options_with_policy(policy)));
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    const std::string note =
        policy == 1 ? "按搬家配置，下载失败的图片仍留在列表中，请再点开始处理进行重试！\n"
                    : "按搬家配置，下载失败的图片已被置空，文件已处理成功！\n";
    EXPECT_EQ(completion_part(moved.out), "下载总数： 13\n成功下载： 8\n下载失败： 5\n" + note);
    EXPECT_NE(moved.err.find(" 处理完成！成功： 8 失败：5 正在保存文件...\r\n"), std::string::npos);
    EXPECT_NE(moved.err.find("  文件保存成功！\r\n"), std::string::npos);

    std::string expected = package_text_;
    std::map<std::string, std::string> expected_pictures;
    std::string left_over;
    for (const auto& p : planted_) {
        const std::string row = p.marker + server_->url(p.path);
        if (p.bytes.empty()) {
            if (policy != 1) {
                expected = base::replace_all(expected, server_->url(p.path), "");
            } else {
                left_over += row + "\n";
            }
            continue;
        }
        expected = base::replace_all(expected, row, p.marker + stored_address(p));
        expected_pictures[engine::picture_file_name(server_->url(p.path), p.bytes)] = p.bytes;
    }
    expected_pictures[engine::picture_file_name("ab12:1:0:|", kLocalJpeg)] = kLocalJpeg;
    EXPECT_TRUE(read(package()) == expected);
    EXPECT_EQ(stored_pictures(), expected_pictures);

    // The moved addresses are gone from a second listing; the picture-column entry stays as the
    // Assistant wrote it, so it is listed again.
    const CliRun listed = run("list " + quoted(package()));
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(listed.out, left_over + "#ab12:1:0:|\n");

    // The report beside the package has a line for each row with its outcome and reason, and
    // the table by host sums them up.
    const fs::path report_file = dir_ / fs::path(u8"shop_搬家报告.csv");
    const std::string report = read(report_file);
    EXPECT_TRUE(report.starts_with(
        "\xEF\xBB\xBF\"序号\",\"原地址\",\"来源主机\",\"结果\",\"原因\",\"新地址\"\r\n"));
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 14);
    const auto report_line = [&](const std::string& address) {
        const std::size_t at = report.find("\",\"" + address + "\",");
        return at == std::string::npos ? std::string()
                                       : report.substr(at, report.find("\r\n", at) - at);
    };
    const std::string a_jpg = server_->url("/a.jpg");
    const std::string host = "127.0.0.1:" + std::to_string(server_->port());
    EXPECT_EQ(report_line(a_jpg),
              "\",\"" + a_jpg + "\",\"" + host + "\",\"已转移\",\"\",\"" +
                  base::utf8_of(picture_folder() / engine::picture_file_name(a_jpg, kJpeg)) + "\"");
    EXPECT_NE(report_line("ab12:1:0:|").find("\"本地图片\",\"已转移\""), std::string::npos);
    const std::pair<const char*, const char*> failures[] = {
        {"/missing.jpg", "服务器答复 HTTP 404"},
        {"/noinput.jpg", "得到的不是图片：无法识别的内容"},
        {"/placeholder.gif", "得到的不是图片：无法识别的内容"},
        {"/dropped.jpg", "没有得到答复（"},
        {"/page.html", "得到的不是图片：网页"},
    };
    for (const auto& [path, reason] : failures) {
        EXPECT_NE(report_line(server_->url(path)).find("\"失败\",\"" + std::string(reason)),
                  std::string::npos)
            << report_line(server_->url(path));
    }
    EXPECT_NE(moved.out.find("来源主机\t成功\t失败\t主要原因\n" + host +
                             "\t7\t5\t得到的不是图片：无法识别的内容 ×2；"),
              std::string::npos)
        << moved.out;
    EXPECT_NE(moved.out.find("\n本地图片\t1\t0\t\n"), std::string::npos) << moved.out;
    EXPECT_TRUE(moved.out.ends_with("搬家报告：" + base::utf8_of(report_file) + "\n")) << moved.out;
}

INSTANTIATE_TEST_SUITE_P(Policies, CliMovePolicyTest, ::testing::Values(1, 2, 3));

// The report and the table by host name the host a picture came from, with its port: a local
// picture read from its file came from no host, whatever address its entry keeps after the "|";
// one whose file is gone came from that address.
TEST_F(CliMoveTest, TheReportNamesTheHostAndPortEachPictureCameFrom) {
    const std::unique_ptr<test::RecordingServer> other = test::RecordingServer::start_http();
    server_->set_default(answer(kJpeg));
    other->set_default(answer(kPng));
    test::ScriptedAnswer not_found = answer("<html><body>404</body></html>");
    not_found.status = 404;
    other->script("/gone.jpg", {not_found});
    const std::string here = "127.0.0.1:" + std::to_string(server_->port());
    const std::string there = "127.0.0.1:" + std::to_string(other->port());
    const std::string read_entry = "ab12:1:0:|" + server_->url("/x.jpg");
    const std::string gone_entry = "cd34:1:0:|" + other->url("/y.jpg");
    write(dir_ / "shop.csv",
          "version 1.00\r\ntitle,description,picture\r\n\"item\",\"<img src=\"\"" +
              server_->url("/a.jpg") + "\"\"><img src=\"\"" + other->url("/b.jpg") +
              "\"\"><img src=\"\"" + other->url("/gone.jpg") + "\"\">\",\"" + read_entry + ";" +
              gone_entry + ";\"\r\n");
    fs::create_directories(dir_ / "shop");
    write(dir_ / "shop" / "ab12.tbi", kLocalJpeg);

    const CliRun moved =
        run("move " + quoted(dir_ / "shop.csv") + " --options " + quoted(options_with_policy(1)));
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    const std::string report = read(dir_ / fs::path(u8"shop_搬家报告.csv"));
    const std::pair<std::string, std::string> hosts[] = {
        {server_->url("/a.jpg"), here},
        {other->url("/b.jpg"), there},
        {other->url("/gone.jpg"), there},
        {read_entry, "本地图片"},
        {gone_entry, there},
    };
    for (const auto& [address, host] : hosts) {
        EXPECT_NE(report.find(",\"" + address + "\",\"" + host + "\","), std::string::npos)
            << address << "\n"
            << report;
    }
    EXPECT_TRUE(server_->requests().size() == 1 && server_->requests()[0].target == "/a.jpg");
    for (const std::string& line : {"\n" + here + "\t1\t0\t\n", "\n" + there + "\t2\t1\t",
                                    std::string("\n本地图片\t1\t0\t\n")}) {
        EXPECT_NE(moved.out.find(line), std::string::npos) << line << "\n" << moved.out;
    }
}

// The generated package's pictures, served from the local server instead; the image space's own
// too: a local row whose file is gone goes to its web address.
std::string served_locally(const std::string& text, const test::RecordingServer& server) {
    std::string served = testing::served_locally(text, server.url(""));
    for (const char* scheme : {"https://", "http://"}) {
        served = base::replace_all_folded(served, std::string(scheme) + "img.alicdn.com",
                                          server.url("/img.alicdn.com"));
    }
    return served;
}

TEST_F(CliMoveTest, AGeneratedPackageMovesWholeAndListsOnlyItsLocalRowsAgain) {
    const auto generated = testing::generate_package(dir_, "shop", {.items = 30, .seed = 5});
    write(generated.package, served_locally(read(generated.package), *server_));
    test::ScriptedAnswer picture = answer(kJpeg);
    server_->set_default(picture);

    const CliRun listed_before = run("list " + quoted(generated.package));
    const CliRun moved = run("move " + quoted(generated.package) + " --options " +
                             quoted(options_with_policy(1, "[PR_INFO]\r\nbackups=1\r\n")));
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    const std::size_t rows = std::count(listed_before.out.begin(), listed_before.out.end(), '\n');
    EXPECT_EQ(completion_part(moved.out), "下载总数： " + std::to_string(rows) + "\n成功下载： " +
                                              std::to_string(rows) + "\n下载失败： 0\n");

    std::string local_rows;
    std::istringstream lines(listed_before.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("#")) {
            local_rows += line + "\n";
        }
    }
    EXPECT_EQ(run("list " + quoted(generated.package)).out, local_rows);
    // The backup holds the package as it was.
    int backups = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        if (base::utf8_of(entry.path().filename()).ends_with("备份.csv")) {
            ++backups;
            EXPECT_EQ(run("list " + quoted(entry.path())).out, listed_before.out);
        }
    }
    EXPECT_EQ(backups, 1);
}

// The signals that would end the program, sent one after the other: Ctrl+C, the terminal going
// away, a polite kill, and signals repeated while the stop saves.
class CliMoveSignalTest : public CliMoveTest,
                          public ::testing::WithParamInterface<std::vector<test::Ending>> {};

TEST_P(CliMoveSignalTest, StopsAndSavesWhatIsFinished) {
    if (!test::SpawnedProgram::interrupts_reach_programs()) {
        GTEST_SKIP() << test::kNoConsole;
    }
    server_->script("/a.jpg", {answer(kJpeg)});
    test::ScriptedAnswer hang = answer(kJpeg);
    hang.delay = 60s;
    server_->set_default(hang);
    // The first row moves at once; every other row hangs until the stop cancels it.
    std::string description = "<img src=\"\"" + server_->url("/a.jpg") + "\"\">";
    for (int i = 0; i < 8; ++i) {
        description +=
            "<img src=\"\"" + server_->url("/hang" + std::to_string(i) + ".jpg") + "\"\">";
    }
    write(dir_ / "shop.csv", "title,description\r\n\"x\",\"" + description + "\"\r\n");

    const fs::path out = dir_ / "out.txt";
    const fs::path err = dir_ / "err.txt";
    std::optional<test::SpawnedProgram> child =
        spawn_cli({"move", base::utf8_of(dir_ / "shop.csv"), "--options",
                   base::utf8_of(options_with_policy(1))},
                  out, err);
    ASSERT_TRUE(child.has_value());

    // Only the worker that has counted the first row asks for a sixth picture.
    ASSERT_TRUE(test::wait_until([&] { return server_->requests().size() >= 6; })) << read(err);
    ASSERT_EQ(server_->requests().size(), 6u);
    ASSERT_TRUE(
        fs::exists(picture_folder() / engine::picture_file_name(server_->url("/a.jpg"), kJpeg)));
    for (const test::Ending ending : GetParam()) {
        child->end(ending);
        // Apart, so that each one arrives on its own instead of merging with the one before.
        std::this_thread::sleep_for(20ms);
    }
    // The hanging answers would take a minute; the stop cancels them.
    const std::optional<int> status = child->wait();
    ASSERT_TRUE(status) << read(err);
    EXPECT_EQ(*status, 0) << read(err);
    EXPECT_EQ(completion_part(read(out)),
              "下载总数： 9\n成功下载： 1\n下载失败： 0\n"
              "已停止：失败 0 张，未处理 8 张，都仍留在列表中，请再点开始处理继续！\n");
    EXPECT_NE(read(err).find("  中途停止，总数：9张，已处理1张"), std::string::npos);
    EXPECT_NE(read(err).find("  文件保存成功！\r\n"), std::string::npos);
    const std::string saved = read(dir_ / "shop.csv");
    EXPECT_EQ(saved.find(server_->url("/a.jpg")), std::string::npos);
    EXPECT_NE(saved.find(server_->url("/hang7.jpg")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, CliMoveSignalTest,
    ::testing::Values(std::vector{test::Ending::interrupt}, std::vector{test::Ending::terminate},
                      std::vector{test::Ending::hang_up},
                      std::vector{test::Ending::interrupt, test::Ending::interrupt,
                                  test::Ending::terminate, test::Ending::hang_up}),
    [](const auto& endings) {
        std::string name;
        for (const test::Ending ending : endings.param) {
            name += ending == test::Ending::interrupt   ? "Int"
                    : ending == test::Ending::terminate ? "Term"
                                                        : "Hup";
        }
        return name;
    });

TEST_F(CliMoveTest, TheReportGoesWhereTheCommandSaysOrNowhere) {
    server_->set_default(answer(kJpeg));
    const fs::path package = dir_ / "shop.csv";
    const std::string text =
        "title,description\r\n\"x\",\"<img src=\"\"" + server_->url("/a.jpg") + "\"\">\"\r\n";
    const fs::path beside = dir_ / fs::path(u8"shop_搬家报告.csv");
    const std::string options = " --options " + quoted(options_with_policy(1));

    write(package, text);
    const fs::path elsewhere = dir_ / "reports" / "first.csv";
    fs::create_directories(elsewhere.parent_path());
    const CliRun named =
        run("move " + quoted(package) + options + " --report " + quoted(elsewhere));
    ASSERT_EQ(named.exit_code, 0) << named.err;
    EXPECT_NE(read(elsewhere).find("\"已转移\""), std::string::npos);
    EXPECT_FALSE(fs::exists(beside));
    EXPECT_TRUE(named.out.ends_with("搬家报告：" + base::utf8_of(elsewhere) + "\n"));

    write(package, text);
    const CliRun none = run("move " + quoted(package) + options + " --no-report");
    ASSERT_EQ(none.exit_code, 0) << none.err;
    EXPECT_FALSE(fs::exists(beside));
    EXPECT_EQ(none.out.find("搬家报告"), std::string::npos);

    // A report that cannot be written costs nothing but itself: the package is saved.
    write(package, text);
    write(beside, "the seller's own");
    fs::permissions(beside, fs::perms::owner_read);
    const CliRun refused = run("move " + quoted(package) + options);
    EXPECT_EQ(refused.exit_code, 0) << refused.err;
    EXPECT_EQ(read(beside), "the seller's own");
    EXPECT_NE(
        refused.err.find("  搬家报告无法保存：搬家报告 " + base::utf8_of(beside) + " 是只读文件"),
        std::string::npos)
        << refused.err;
    EXPECT_EQ(read(package).find(server_->url("/a.jpg")), std::string::npos);

    write(package, text);
    const CliRun both =
        run("move " + quoted(package) + options + " --no-report --report " + quoted(elsewhere));
    EXPECT_EQ(both.exit_code, 1);
    EXPECT_NE(both.err.find("--report 和 --no-report 不能同时使用"), std::string::npos);
    EXPECT_NE(read(package).find(server_->url("/a.jpg")), std::string::npos);
}

// A Tmall 5.36 package: its descriptions are Base64 cells of UTF-8 HTML, one of them with a space
// between the quote and the address. Every picture moves, and the saved cells are the Base64 of
// the rewritten descriptions.
TEST_F(CliMoveTest, Tmall536CellsAreMovedWholeAndEncodedAgain) {
    server_->set_default(answer(kJpeg));
    const std::string filler =
        base::utf8_to_gbk("正品保证，質量上乘，運動款式。") + std::string(240, 'x');
    const auto description = [&](const std::string& pictures) {
        return "<p>" + filler + "</p>" + pictures;
    };
    const std::string first = description("<img src=\" " + server_->url("/a.jpg") +
                                          "\"><img src=\"" + server_->url("/b.jpg") + "\">");
    const std::string second = description("<img src=\"" + server_->url("/c.jpg") + "\">");
    const auto cell = [](const std::string& gbk) {
        return base::base64_encode(base::gbk_to_utf8(gbk));
    };
    const fs::path package = dir_ / "shop.csv";
    const std::string header = "\"title\"\t\"description\"\t\"note\"\r\n";
    write(package,
          header + "one\t" + cell(first) + "\t\"ok\"\r\ntwo\t" + cell(second) + "\t\"ok\"\r\n");

    const CliRun moved = run("move " + quoted(package) + " --options " +
                             quoted(options_with_policy(1, "tmsj=1\r\n")));
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_EQ(completion_part(moved.out), "下载总数： 3\n成功下载： 3\n下载失败： 0\n");

    const auto stored = [&](const std::string& path) {
        return "\"" +
               engine::local_picture_address(
                   '"', picture_folder() / engine::picture_file_name(server_->url(path), kJpeg));
    };
    std::string first_moved = base::replace_all(first, "\" http", "\"http");
    first_moved = base::replace_all(first_moved, "\"" + server_->url("/a.jpg"), stored("/a.jpg"));
    first_moved = base::replace_all(first_moved, "\"" + server_->url("/b.jpg"), stored("/b.jpg"));
    const std::string second_moved =
        base::replace_all(second, "\"" + server_->url("/c.jpg"), stored("/c.jpg"));
    EXPECT_TRUE(read(package) == header + "one\t" + cell(first_moved) + "\t\"ok\"\r\ntwo\t" +
                                     cell(second_moved) + "\t\"ok\"\r\n");
    EXPECT_EQ(run("list " + quoted(package) + " --tmall536").out, "");
}

// CSS pictures whose quoted address holds parentheses, as packages hold them: single or doubled
// quotes in a CSV cell, plain ones in a 5.36 cell. Each is fetched and rewritten whole, as a bare
// url() that ends at its ")" is; a second listing finds nothing left.
TEST_F(CliMoveTest, QuotedCssAddressesWithParenthesesMoveWhole) {
    const std::map<std::string, std::string> served = {{"/img5.jpg)x.jpg", kJpeg + "1"},
                                                       {"/a(1).jpg", kJpeg + "2"},
                                                       {"/b(2).jpg", kPng},
                                                       {"/c.jpg", kGif},
                                                       {"/d(3).jpg", kBmp}};
    for (const auto& [path, bytes] : served) {
        server_->script(path, {answer(bytes)});
    }
    // Where the addresses would be cut at a parenthesis there are pictures too, as on the hosts
    // such packages come from.
    for (const char* cut : {"/img5.jpg", "/a", "/b", "/d"}) {
        server_->script(cut, {answer(kJpeg + cut)});
    }
    test::ScriptedAnswer not_found = answer("<html><h1>404 Not Found</h1></html>");
    not_found.status = 404;
    server_->set_default(not_found);
    // The text a picture's address becomes: marker and the stored picture.
    const auto stored = [&](char marker, const std::string& path) {
        return marker + engine::local_picture_address(
                            marker, picture_folder() / engine::picture_file_name(server_->url(path),
                                                                                 served.at(path)));
    };
    const std::string csv_header = "title,description\r\n";
    const std::string csv_description =
        "<div style=\"\"background:url('" + server_->url("/img5.jpg)x.jpg") +
        "') no-repeat\"\"></div><style>p{background:url(\"\"" + server_->url("/a(1).jpg") +
        "\"\")}</style><p style=\"\"background:url(" + server_->url("/c.jpg") + ")x.jpg\"\"></p>";
    const std::string csv_moved =
        "<div style=\"\"background:url(" + stored('\'', "/img5.jpg)x.jpg") +
        "') no-repeat\"\"></div><style>p{background:url(\"" + stored('"', "/a(1).jpg") +
        "\"\")}</style><p style=\"\"background:url" + stored('(', "/c.jpg") + ")x.jpg\"\"></p>";
    const auto cell = [](const std::string& gbk) {
        return base::base64_encode(base::gbk_to_utf8(gbk));
    };
    // A 5.36 cell is long enough only with some text besides its pictures.
    const std::string filler = "<p>" + std::string(240, 'x') + "</p>";
    const std::string tmall_header = "\"title\"\t\"description\"\t\"note\"\r\n";
    const std::string tmall_description =
        filler + "<style>p{background:url(\"" + server_->url("/b(2).jpg") +
        "\")}</style><div style=\"background:url('" + server_->url("/d(3).jpg") + "')\"></div>";
    const std::string tmall_moved = filler + "<style>p{background:url(" + stored('"', "/b(2).jpg") +
                                    "\")}</style><div style=\"background:url(" +
                                    stored('\'', "/d(3).jpg") + "')\"></div>";
    struct Case {
        const char* name;
        std::string package, moved;
        const char* options;
        const char* list_switch;
        std::vector<std::string> fetched;
    };
    const Case cases[] = {
        {"CSV cell",
         csv_header + "\"x\",\"" + csv_description + "\"\r\n",
         csv_header + "\"x\",\"" + csv_moved + "\"\r\n",
         "",
         "",
         {"/img5.jpg)x.jpg", "/a(1).jpg", "/c.jpg"}},
        {"5.36 cell",
         tmall_header + "one\t" + cell(tmall_description) + "\t\"ok\"\r\n",
         tmall_header + "one\t" + cell(tmall_moved) + "\t\"ok\"\r\n",
         "tmsj=1\r\n",
         " --tmall536",
         {"/b(2).jpg", "/d(3).jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = dir_ / "shop.csv";
        write(package, c.package);
        const std::size_t asked_before = server_->requests().size();
        const CliRun moved = run("move " + quoted(package) + " --options " +
                                 quoted(options_with_policy(1, c.options)));
        ASSERT_EQ(moved.exit_code, 0) << moved.err;
        const std::string count = std::to_string(c.fetched.size());
        EXPECT_EQ(completion_part(moved.out),
                  "下载总数： " + count + "\n成功下载： " + count + "\n下载失败： 0\n");
        EXPECT_EQ(moved.err.find("在数据包中找不到原地址"), std::string::npos) << moved.err;
        EXPECT_TRUE(read(package) == c.moved);
        std::set<std::string> asked;
        const auto requests = server_->requests();
        for (std::size_t i = asked_before; i < requests.size(); ++i) {
            asked.insert(requests[i].target);
        }
        EXPECT_EQ(asked, std::set<std::string>(c.fetched.begin(), c.fetched.end()));
        for (const std::string& path : c.fetched) {
            EXPECT_EQ(read(picture_folder() /
                           engine::picture_file_name(server_->url(path), served.at(path))),
                      served.at(path));
        }
        EXPECT_EQ(run("list " + quoted(package) + c.list_switch).out, "");
    }
}

// What GBK lacks, in two bytes of GB18030 (ǹ) or in four (😀), stays whole in a 5.36 cell and in
// its address: in the log, on the request and in the saved cell.
TEST_F(CliMoveTest, Tmall536CellsKeepTheCharactersGbkLacks) {
    server_->set_default(answer(kJpeg));
    const std::string address = server_->url("/ǹ😀.jpg");
    const auto cell = [](const std::string& utf8_picture) {
        return base::base64_encode("<p>ǹ😀" + std::string(300, 'x') + "</p><img src=\"" +
                                   utf8_picture + "\">");
    };
    const fs::path package = dir_ / "shop.csv";
    const std::string header = "\"title\"\t\"description\"\t\"note\"\r\n";
    write(package, header + "one\t" + cell(address) + "\t\"ok\"\r\n");

    const CliRun moved = run("move " + quoted(package) + " --options " +
                             quoted(options_with_policy(1, "tmsj=1\r\n")));
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_EQ(completion_part(moved.out), "下载总数： 1\n成功下载： 1\n下载失败： 0\n");
    EXPECT_NE(moved.err.find(" 张图片 " + address + "\r\n"), std::string::npos) << moved.err;
    ASSERT_EQ(server_->requests().size(), 1u);
    EXPECT_EQ(server_->requests()[0].target, "/%C7%B9%F0%9F%98%80.jpg");

    const std::string row_address = base::utf16le_to_gb18030(base::utf8_to_utf16le(address)).text;
    const fs::path stored = picture_folder() / engine::picture_file_name(row_address, kJpeg);
    EXPECT_EQ(read(stored), kJpeg);
    EXPECT_TRUE(read(package) ==
                header + "one\t" +
                    cell(base::gbk_to_utf8(engine::local_picture_address('"', stored))) +
                    "\t\"ok\"\r\n");
}

// What the package cannot take back is never touched: a file holding more after a zero byte
// would be cut short by the save, and a picture folder whose path GBK cannot hold would leave
// every rewritten address pointing at nothing.
TEST_F(CliMoveTest, RefusesPackagesItCouldNotSaveWhole) {
    server_->set_default(answer(kJpeg));
    const std::string rows = "<img src=\"\"" + server_->url("/a.jpg") + "\"\">";
    struct Case {
        const char* name;
        fs::path folder;
        std::string bytes;
        int exit_code;
        const char* message;
    };
    const Case cases[] = {
        {"text after a zero byte", dir_,
         "title,description\r\n\"x\",\"" + rows + "\"\r\n"s + '\0' + "\"y\",\"" + rows + "\"\r\n",
         2, "零字节"},
        {"a picture folder GBK cannot hold", dir_ / fs::path(u8"店\U0001F600"),
         "title,description\r\n\"x\",\"" + rows + "\"\r\n", 1, "图片文件夹的路径"},
        {"UTF-16 with an odd last byte", dir_ / "odd",
         "\xFF\xFE" + base::utf8_to_utf16le("title,description\r\n\"x\",\"" + rows + "\"\r\n") +
             "x",
         2, "UTF-16文件，但其中有无法识别的字节"},
        {"UTF-16 with half a surrogate pair", dir_ / "half",
         "\xFF\xFE" + base::utf8_to_utf16le("title,description\r\n\"x\",\"" + rows + "\"") +
             std::string("\x3D\xD8", 2) + base::utf8_to_utf16le("\r\n"),
         2, "UTF-16文件，但其中有无法识别的字节"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(c.folder);
        const fs::path package = c.folder / "shop.csv";
        write(package, c.bytes);
        const CliRun moved =
            run("move " + quoted(package) + " --options " + quoted(options_with_policy(1)));
        EXPECT_EQ(moved.exit_code, c.exit_code);
        EXPECT_NE(moved.err.find(c.message), std::string::npos) << moved.err;
        EXPECT_TRUE(read(package) == c.bytes);
        EXPECT_TRUE(server_->requests().empty());
        EXPECT_FALSE(fs::exists(c.folder / fs::path(u8"shop描述图片")));
    }
    // Listing such a package still lists what it can read, and says what it cannot.
    const CliRun listed = run("list " + quoted(dir_ / "shop.csv"));
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(listed.out, "\"" + server_->url("/a.jpg") + "\n");
    EXPECT_NE(listed.err.find("零字节之后还有内容"), std::string::npos);
}

// A package the save could not write over, and a picture folder no picture could be written into,
// stop the command before anything is downloaded, with the cause: not at the save after the
// whole run, nor as a missing file on every row.
TEST_F(CliMoveTest, AnUnwritablePackageOrPictureFolderStopsTheRunBeforeAnyDownload) {
    server_->set_default(answer(kJpeg));
    const std::string bytes =
        "title,description\r\n\"x\",\"<img src=\"\"" + server_->url("/a.jpg") + "\"\">\"\r\n";
    const auto pictures_in = [](const fs::path& folder) {
        return folder / fs::path(u8"shop描述图片");
    };
    struct Case {
        const char* name;
        bool needs_permissions;  // an administrator writes whatever the permission bits say
        std::function<void(const fs::path& folder)> prepare;
        std::function<std::string(const fs::path& folder)> message;
        test::CaseNeeds needs = {};
    };
    const Case cases[] = {
        {"read-only package", false,
         [](const fs::path& folder) {
             fs::permissions(folder / "shop.csv", fs::perms::owner_read | fs::perms::group_read);
         },
         [](const fs::path& folder) {
             return "数据包 " + base::utf8_of(folder / "shop.csv") + " 是只读文件";
         }},
        {"read-only package behind a link",
         false,
         [](const fs::path& folder) {
             fs::rename(folder / "shop.csv", folder / "real.csv");
             test::make_symlink("real.csv", folder / "shop.csv");
             fs::permissions(folder / "real.csv", fs::perms::owner_read);
         },
         [](const fs::path& folder) {
             return "数据包 " + base::utf8_of(folder / "real.csv") + " 是只读文件";
         },
         {.link = true}},
        {"a picture folder the system lets nobody write",
         false,
         [&](const fs::path& folder) { test::make_folder_symlink("/sys", pictures_in(folder)); },
         [&](const fs::path& folder) {
             return "图片文件夹 " + base::utf8_of(pictures_in(folder)) + " 无法写入图片（";
         },
         // /sys is Linux's.
         {.link = true, .permission_bits = true}},
        {"a file where the picture folder goes", false,
         [&](const fs::path& folder) { write(pictures_in(folder), "in the way"); },
         [&](const fs::path& folder) {
             return "图片文件夹 " + base::utf8_of(pictures_in(folder)) + " 无法写入图片（" +
                    "路径中有一段不是文件夹";
         }},
        {"a picture folder without write permission",
         true,
         [&](const fs::path& folder) {
             fs::create_directory(pictures_in(folder));
             fs::permissions(pictures_in(folder), fs::perms::owner_read | fs::perms::owner_exec);
         },
         [&](const fs::path& folder) {
             return "图片文件夹 " + base::utf8_of(pictures_in(folder)) + " 无法写入图片（" +
                    "没有访问权限";
         },
         {.permission_bits = true}},
        {"a package folder without write permission",
         true,
         [](const fs::path& folder) {
             fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
         },
         [](const fs::path& folder) {
             return "数据包所在的文件夹 " + base::utf8_of(folder) +
                    " 无法写入，处理结果无法保存（" + "没有访问权限";
         },
         {.permission_bits = true}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (test::case_cannot_hold(c.name, c.needs) ||
            (c.needs_permissions && test::running_as_root())) {
            continue;
        }
        const fs::path folder = dir_ / std::to_string(++number);
        fs::create_directories(folder);
        write(folder / "shop.csv", bytes);
        c.prepare(folder);
        const CliRun moved = run("move " + quoted(folder / "shop.csv") + " --options " +
                                 quoted(options_with_policy(1)));
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(moved.exit_code, 1);
        EXPECT_NE(moved.err.find(c.message(folder)), std::string::npos) << moved.err;
        EXPECT_EQ(moved.err.find("文件或文件夹不存在"), std::string::npos) << moved.err;
        EXPECT_TRUE(read(folder / "shop.csv") == bytes);
        EXPECT_TRUE(server_->requests().empty());
    }
}

// picmove-cli move started in the background, its output in out and err.
std::optional<test::SpawnedProgram> start_move(const std::vector<std::string>& move_arguments,
                                               const fs::path& out, const fs::path& err) {
    std::vector<std::string> arguments = {"move"};
    arguments.insert(arguments.end(), move_arguments.begin(), move_arguments.end());
    return spawn_cli(std::move(arguments), out, err);
}

// A package that the seller replaces or adds to while its pictures come in keeps the newer work:
// the run's result goes beside it under a name no package has, and the command says where.
TEST_F(CliMoveTest, APackageChangedDuringTheRunIsLeftAndTheResultGoesBeside) {
    const fs::path package = dir_ / "shop.csv";
    const std::string listed =
        "title,description\r\n\"x\",\"<img src=\"\"http://127.0.0.1:1/a.jpg\"\">\"\r\n";
    struct Case {
        const char* name;
        std::string changed;  // what the seller's package holds after the change
        bool replace;         // by a new file renamed over it, or by writing to it
    };
    const Case cases[] = {
        {"appended to", "\"y\",\"more\"\r\n", false},
        {"replaced by another file", "title\r\n\"z\"\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = hold_the_picture();
        const std::string before = base::replace_all(listed, "http://127.0.0.1:1/a.jpg", address);
        const std::string changed = c.replace ? c.changed : before + c.changed;
        write(package, before);
        const fs::path out = dir_ / "out.txt";
        const fs::path err = dir_ / "err.txt";
        std::optional<test::SpawnedProgram> child = start_move(
            {base::utf8_of(package), "--options", base::utf8_of(options_with_policy(1))}, out, err);
        ASSERT_TRUE(child.has_value());
        const bool asked = test::wait_until([&] { return !server_->requests().empty(); });
        if (c.replace) {
            write(dir_ / "new.csv", c.changed);
            fs::rename(dir_ / "new.csv", package);
        } else {
            std::ofstream(package, std::ios::binary | std::ios::app) << c.changed;
        }
        server_->release_held();
        const std::optional<int> status = child->wait();
        ASSERT_TRUE(asked && status) << read(err);
        EXPECT_EQ(*status, 1) << read(err);
        EXPECT_TRUE(read(package) == changed);
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (base::utf8_of(entry.path().filename()).starts_with("shop.csv.moved-")) {
                aside.push_back(entry.path());
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(base::utf8_of(aside[0].filename()).size(),
                  std::string("shop.csv.moved-").size() + 15);
        const fs::path stored = picture_folder() / engine::picture_file_name(address, kJpeg);
        EXPECT_TRUE(read(aside[0]) ==
                    base::replace_all(before, address, engine::local_picture_address('"', stored)));
        EXPECT_NE(read(err).find("在处理期间被改动过，已保持原样；处理结果已另存为 " +
                                 base::utf8_of(aside[0])),
                  std::string::npos)
            << read(err);
    }
}

// When the save does not go through, the report does not send the seller to the package for the
// new addresses: a package changed meanwhile names the file that holds them, a package made
// read-only meanwhile says that the package does not hold them. The picture itself was moved.
TEST_F(CliMoveTest, TheReportSaysWhereTheNewAddressesAreWhenTheSaveDidNotGoThrough) {
    const fs::path package = dir_ / "shop.csv";
    const fs::path report = dir_ / fs::path(u8"shop_搬家报告.csv");
    struct Case {
        const char* name;
        std::function<void()> change;
        bool set_aside;  // the run's text went beside the package
    };
    const Case cases[] = {
        {"changed",
         [&] { std::ofstream(package, std::ios::binary | std::ios::app) << "\"y\"\r\n"; }, true},
        {"made read-only", [&] { fs::permissions(package, fs::perms::owner_read); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = hold_the_picture();
        write(package, "title,description\r\n\"x\",\"<img src=\"\"" + address + "\"\">\"\r\n");
        std::optional<test::SpawnedProgram> child =
            start_move({base::utf8_of(package), "--options", base::utf8_of(options_with_policy(1))},
                       dir_ / "out.txt", dir_ / "err.txt");
        ASSERT_TRUE(child.has_value());
        const bool asked = test::wait_until([&] { return !server_->requests().empty(); });
        c.change();
        server_->release_held();
        const std::optional<int> status = child->wait();
        ASSERT_TRUE(asked && status) << read(dir_ / "err.txt");
        EXPECT_EQ(*status, 1) << read(dir_ / "err.txt");

        std::string aside;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (base::utf8_of(entry.path().filename()).starts_with("shop.csv.moved-")) {
                aside = base::utf8_of(entry.path());
            }
        }
        EXPECT_EQ(aside.empty(), !c.set_aside);
        const std::string where =
            c.set_aside ? "数据包在处理期间被改动过，没有保存；新地址在另存的文件 " + aside + " 中"
                        : "数据包没有保存，新地址不在数据包中";
        const fs::path stored = picture_folder() / engine::picture_file_name(address, kJpeg);
        EXPECT_NE(read(report).find("\r\n\"1\",\"" + address + "\",\"127.0.0.1:" +
                                    std::to_string(server_->port()) + "\",\"已转移\",\"" + where +
                                    "\",\"" + base::utf8_of(stored) + "\"\r\n"),
                  std::string::npos)
            << read(report);
        EXPECT_TRUE(read(report).starts_with(
            "\xEF\xBB\xBF\"序号\",\"原地址\",\"来源主机\",\"结果\",\"原因\",\"新地址\"\r\n"));
    }
}

// A UTF-16 package whose titles hold characters GBK lacks goes through a move with every one of
// them: it is saved as UTF-16 with its byte-order mark, and lists again.
TEST_F(CliMoveTest, AUtf16PackageKeepsTheCharactersGbkLacks) {
    server_->set_default(answer(kJpeg));
    const std::string address = server_->url("/a.jpg");
    const std::string utf8 = "title,description\r\n\"笑脸😀 爱心♡ 韩元₩ 한국\",\"<img src=\"\"" +
                             address + "\"\">\"\r\n\"조선\",\"\"\r\n";
    const fs::path package = dir_ / "shop.csv";
    write(package, "\xFF\xFE" + base::utf8_to_utf16le(utf8));

    const CliRun moved =
        run("move " + quoted(package) + " --options " + quoted(options_with_policy(1)));
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_NE(moved.err.find("  数据包含有GBK无法表示的字符，按原来的UTF-16编码保存\r\n"),
              std::string::npos)
        << moved.err;
    EXPECT_NE(moved.err.find("  文件保存成功！\r\n"), std::string::npos);
    const std::string saved = read(package);
    ASSERT_TRUE(saved.starts_with("\xFF\xFE"));
    const fs::path stored = picture_folder() / engine::picture_file_name(address, kJpeg);
    EXPECT_EQ(base::utf16le_to_utf8(saved.substr(2)),
              base::replace_all(utf8, address,
                                base::gbk_to_utf8(engine::local_picture_address('"', stored))));
    EXPECT_EQ(run("list " + quoted(package)).out, "");
}

// A run that changed nothing does not write the package again, nor back it up: a file that starts
// with FF FE without being UTF-16 lists nothing and stays byte for byte as it was, and so does a
// package whose only picture failed under policy 1.
TEST_F(CliMoveTest, ARunThatChangedNothingLeavesThePackageAsItIs) {
    test::ScriptedAnswer not_found = answer("<html>404</html>");
    not_found.status = 404;
    server_->script("/missing.jpg", {not_found});
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"FF FE before GBK", "\xFF\xFE" + base::utf8_to_gbk("标题,图片\n")},
        {"a picture that failed", "title,description\r\n\"x\",\"<img src=\"\"" +
                                      server_->url("/missing.jpg") + "\"\">\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = dir_ / "shop.csv";
        write(package, c.bytes);
        const auto before = fs::last_write_time(package);
        const CliRun moved = run("move " + quoted(package) + " --options " +
                                 quoted(options_with_policy(1, "[PR_INFO]\r\nbackups=1\r\n")));
        EXPECT_EQ(moved.exit_code, 0) << moved.err;
        EXPECT_NE(moved.err.find("  数据包没有改动，不必重写\r\n"), std::string::npos) << moved.err;
        EXPECT_EQ(moved.err.find("文件保存成功"), std::string::npos) << moved.err;
        EXPECT_TRUE(read(package) == c.bytes);
        EXPECT_EQ(fs::last_write_time(package), before);
        for (const auto& entry : fs::directory_iterator(dir_)) {
            EXPECT_FALSE(base::utf8_of(entry.path().filename()).ends_with("备份.csv"));
        }
    }
}

// Without a failure policy in the options file a run would take the default one, which deletes
// the addresses of failing pictures: the command refuses. Notepad's "Unicode" file is understood.
TEST_F(CliMoveTest, OptionsFileMustNameAFailurePolicy) {
    server_->script("/a.jpg", {answer(kJpeg)});
    test::ScriptedAnswer not_found = answer("<html>404</html>");
    not_found.status = 404;
    server_->script("/missing.jpg", {not_found});
    const fs::path package = dir_ / "shop.csv";
    write(package, "title,description\r\n\"x\",\"<img src=\"\"" + server_->url("/a.jpg") +
                       "\"\"><img src=\"\"" + server_->url("/missing.jpg") + "\"\">\"\r\n");
    const std::string before = read(package);
    const fs::path options = dir_ / "options.ini";

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case refused[] = {
        {"settings only", "[SETTINGS]\r\nclient_id=0123456789abcdef\r\n"},
        {"garbage", "\x89PNG\r\n\x1A\n\x00\x00fall=1"},
        {"UTF-16 without its mark", base::utf8_to_utf16le("[DL_PIC]\r\nfall=1\r\n")},
    };
    for (const Case& c : refused) {
        write(options, c.bytes);
        const CliRun moved = run("move " + quoted(package) + " --options " + quoted(options));
        EXPECT_EQ(moved.exit_code, 1) << c.name;
        EXPECT_NE(moved.err.find("没有设置图片下载失败处理方式"), std::string::npos)
            << c.name << moved.err;
        EXPECT_TRUE(read(package) == before) << c.name;
        EXPECT_TRUE(server_->requests().empty()) << c.name;
    }
    // Policy 1 keeps the failing address, where the default would have deleted it.
    write(options, "\xFF\xFE" + base::utf8_to_utf16le("[DL_PIC]\r\nfall=1\r\n"));
    const CliRun moved = run("move " + quoted(package) + " --options " + quoted(options));
    EXPECT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_NE(read(package).find(server_->url("/missing.jpg")), std::string::npos);
    EXPECT_EQ(read(package).find(server_->url("/a.jpg")), std::string::npos);
}

// The limits of SETTINGS reach the run: a picture over the maximum size and one that trickles
// below the low speed fail as downloads that gave nothing; the others go on.
TEST_F(CliMoveTest, PicturesOverTheSizeOrBelowTheSpeedOfSettingsFail) {
    // With a limit of 4096 bytes, /a.jpg has 512 and passes, while /big.jpg has 512 + 4096 = 4608
    // and does not.
    server_->script("/a.jpg", {answer(kJpeg)});
    server_->script("/big.jpg", {answer(kJpeg + std::string(4096, 'j'))});
    // 5 bytes a second for 4 seconds.
    test::ScriptedAnswer trickle = answer(kJpeg.substr(0, 20));
    // Twenty bytes in twenty pieces is one byte every 200 ms. That is far under the 1024 bytes a
    // second set below, and the low speed time of 1 second runs out well before the 4 seconds the
    // answer would take.
    trickle.pieces = 20;
    trickle.piece_delay = 200ms;
    server_->script("/slow.jpg", {trickle});
    const fs::path package = dir_ / "shop.csv";
    std::string description;
    for (const char* path : {"/a.jpg", "/big.jpg", "/slow.jpg"}) {
        description += "<img src=\"\"" + server_->url(path) + "\"\">";
    }
    write(package, "title,description\r\n\"x\",\"" + description + "\"\r\n");
    const fs::path options = options_with_policy(
        1, "[SETTINGS]\r\nmax_picture_size=4096\r\nlow_speed_limit=1024\r\nlow_speed_time=1\r\n");

    const CliRun moved = run("move " + quoted(package) + " --options " + quoted(options));
    EXPECT_EQ(moved.exit_code, 0) << moved.err;
    // Only the beginning is compared, since the policy note follows when downloads have failed.
    EXPECT_TRUE(moved.out.starts_with("下载总数： 3\n成功下载： 1\n下载失败： 2\n")) << moved.out;
    const std::string saved = read(package);
    EXPECT_EQ(saved.find(server_->url("/a.jpg")), std::string::npos);
    EXPECT_NE(saved.find(server_->url("/big.jpg")), std::string::npos);
    EXPECT_NE(saved.find(server_->url("/slow.jpg")), std::string::npos);
    // Nothing of the two failed pictures may stay in the folder, not even the part that had
    // arrived.
    EXPECT_EQ(stored_pictures().size(), 1u);
}

// A failure policy other than 1, 2 or 3 is no policy: an empty one would act as the default,
// which empties failing addresses. The command refuses and names the key.
TEST_F(CliMoveTest, AFailurePolicyOtherThanOneTwoOrThreeIsRefused) {
    server_->script("/a.jpg", {answer(kJpeg)});
    const fs::path package = dir_ / "shop.csv";
    write(package, "title,description\r\n\"x\",\"<img src=\"\"" + server_->url("/a.jpg") +
                       "\"\"><img src=\"\"" + server_->url("/missing.jpg") + "\"\">\"\r\n");
    const std::string before = read(package);
    const fs::path options = dir_ / "options.ini";
    for (const std::string value : {"", "0", "4", "1.0", "keep"}) {
        write(options, "[DL_PIC]\r\nfall=" + value + "\r\n");
        const CliRun moved = run("move " + quoted(package) + " --options " + quoted(options));
        EXPECT_EQ(moved.exit_code, 1) << value;
        EXPECT_NE(moved.err.find("fall=" + value + "）不是 1、2 或 3"), std::string::npos)
            << value << moved.err;
        EXPECT_TRUE(read(package) == before) << value;
    }
    EXPECT_TRUE(server_->requests().empty());
}

// A limit of SETTINGS outside its range, or not a number, stops the command before anything is
// listed or moved, naming the key, the value and the range.
TEST_F(CliMoveTest, SettingsOutsideTheirRangesAreRefusedBeforeAnythingMoves) {
    server_->script("/a.jpg", {answer(kJpeg)});
    const fs::path package = dir_ / "shop.csv";
    write(package,
          "title,description\r\n\"x\",\"<img src=\"\"" + server_->url("/a.jpg") + "\"\">\"\r\n");
    const std::string before = read(package);
    struct Case {
        const char* setting;
        const char* named;
    };
    const Case cases[] = {
        {"max_picture_size=1099511627776",
         "max_picture_size=1099511627776 超出范围 1024–1073741824"},
        {"max_picture_size=512", "max_picture_size=512 超出范围 1024–1073741824"},
        {"low_speed_limit=18446744073709551615",
         "low_speed_limit=18446744073709551615 超出范围 1–10485760"},
        {"low_speed_time=0", "low_speed_time=0 超出范围 1–3600"},
        {"max_picture_time=86401", "max_picture_time=86401 超出范围 10–86400"},
        {"max_picture_time=5m", "max_picture_time=5m 不是数字（范围 10–86400）"},
    };
    for (const Case& c : cases) {
        const fs::path options =
            options_with_policy(2, "[SETTINGS]\r\n" + std::string(c.setting) + "\r\n");
        const CliRun moved = run("move " + quoted(package) + " --options " + quoted(options));
        EXPECT_EQ(moved.exit_code, 1) << c.setting;
        EXPECT_NE(moved.err.find(c.named), std::string::npos) << c.setting << moved.err;
        EXPECT_EQ(moved.out, "") << c.setting;
        EXPECT_TRUE(read(package) == before) << c.setting;
        EXPECT_FALSE(fs::exists(picture_folder())) << c.setting;
    }
    EXPECT_TRUE(server_->requests().empty());
}

// A picture that arrives just above the low speed still fails once the whole limit of SETTINGS
// has passed, on both download paths, so it cannot hold a worker for hours; policy 2 then
// empties its address.
TEST_F(CliMoveTest, APictureLongerThanTheWholeTimeLimitFails) {
    server_->script("/a.jpg", {answer(kJpeg)});
    // 400 bytes a second, for 12 s.
    test::ScriptedAnswer trickle = answer(kJpeg + std::string(4800 - kJpeg.size(), 'j'));
    trickle.pieces = 48;
    trickle.piece_delay = 250ms;
    server_->script("/slow.jpg", {trickle});
    const fs::path package = dir_ / "shop.csv";
    write(package, "title,description\r\n\"x\",\"<img src=\"\"" + server_->url("/a.jpg") +
                       "\"\"><img src=\"\"" + server_->url("/slow.jpg") + "\"\">\"\r\n");
    const fs::path options = options_with_policy(
        2, "[SETTINGS]\r\nlow_speed_limit=100\r\nlow_speed_time=5\r\nmax_picture_time=10\r\n");

    const CliRun moved = run("move " + quoted(package) + " --options " + quoted(options));
    EXPECT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_TRUE(moved.out.starts_with("下载总数： 2\n成功下载： 1\n下载失败： 1\n")) << moved.out;
    EXPECT_EQ(read(package).find(server_->url("/slow.jpg")), std::string::npos);
    EXPECT_EQ(stored_pictures().size(), 1u);
}

// Answers that say two things of their body are failed downloads, not pictures: two
// Content-Length headers that disagree, and a body encoded although nothing asked for it. The
// rows fail and policy 1 keeps their addresses.
TEST_F(CliMoveTest, AnswersWithConflictingLengthsOrUnaskedEncodingsFailTheirRows) {
    server_->script("/a.jpg", {answer(kJpeg)});
    // The server adds the length of the body it sends after this one.
    test::ScriptedAnswer two_lengths = answer(kJpeg);
    two_lengths.headers = {{"Content-Length", "4096"}};
    server_->script("/lengths.jpg", {two_lengths});
    test::ScriptedAnswer encoded = answer(kJpeg);
    encoded.headers = {{"Content-Encoding", "gzip"}};
    server_->script("/encoded.jpg", {encoded});
    const fs::path package = dir_ / "shop.csv";
    std::string description;
    for (const char* path : {"/a.jpg", "/lengths.jpg", "/encoded.jpg"}) {
        description += "<img src=\"\"" + server_->url(path) + "\"\">";
    }
    write(package, "title,description\r\n\"x\",\"" + description + "\"\r\n");

    const CliRun moved =
        run("move " + quoted(package) + " --options " + quoted(options_with_policy(1)));
    EXPECT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_TRUE(moved.out.starts_with("下载总数： 3\n成功下载： 1\n下载失败： 2\n")) << moved.out;
    const std::string saved = read(package);
    EXPECT_EQ(saved.find(server_->url("/a.jpg")), std::string::npos);
    EXPECT_NE(saved.find(server_->url("/lengths.jpg")), std::string::npos);
    EXPECT_NE(saved.find(server_->url("/encoded.jpg")), std::string::npos);
    EXPECT_EQ(stored_pictures().size(), 1u);
}

TEST_F(CliMoveTest, ExitCodes) {
    server_->set_default(answer(kJpeg));
    const fs::path package = dir_ / "shop.csv";
    // Large enough that a write limit of 2 KB stops the save.
    std::string description;
    for (int i = 0; i < 40; ++i) {
        description += "<p>" + std::string(100, 'x') + "</p><img src=\"\"" +
                       server_->url("/p" + std::to_string(i) + ".jpg") + "\"\">";
    }
    write(package, "title,description\r\n\"x\",\"" + description + "\"\r\n");
    const std::string before = read(package);

    EXPECT_EQ(run("move " + quoted(dir_ / "missing.csv")).exit_code, 2);
    fs::create_directory(dir_ / "empty");
    EXPECT_EQ(run("move " + quoted(dir_ / "empty")).exit_code, 1);
    EXPECT_EQ(run("move").exit_code, 1);
    EXPECT_EQ(run("move " + quoted(package) + " --options").exit_code, 1);
    EXPECT_EQ(run("move " + quoted(package) + " --options " + quoted(dir_ / "none.ini")).exit_code,
              1);
    EXPECT_EQ(run("move " + quoted(package) + " --bogus").exit_code, 1);
    EXPECT_TRUE(read(package) == before);

    PICMOVE_SKIP_WITHOUT(.full_disk = true);
    // A write limit of 2 KB stops the save (and would stop a log file, so the lines go through a
    // pipe); the limited shell writes the exit status itself.
    const fs::path log = dir_ / "log.txt";
    const fs::path status = dir_ / "status.txt";
    const std::string limited = "(ulimit -f 4; trap '' XFSZ; '" + std::string(PICMOVE_CLI) +
                                "' move " + quoted(package) + " --options " +
                                quoted(options_with_policy(1)) + " 2>&1; echo $? >" +
                                quoted(status) + ") | cat >" + quoted(log);
    ASSERT_EQ(std::system(limited.c_str()), 0);
    EXPECT_EQ(read(status), "1\n");
    EXPECT_NE(read(log).find("  文件保存失败！"), std::string::npos);
    EXPECT_TRUE(read(package) == before);
}

const std::string kProtected = test::png_picture(std::string(200, 'p'));
const std::string kRefused = test::gif_picture(std::string(100, 'g'));

// Runs that upload into the marketplace simulator over https, with the login the window would
// have left in its per-user cookie store.
class CliUploadTest : public CliMoveTest {
  protected:
    void SetUp() override {
        const auto authority = test::make_test_authority("picmove upload CA");
        ASSERT_TRUE(test::write_text_file(ca(), authority.ca_pem));
        simulator_ = test::MarketplaceSimulator::start(authority.server);
        ASSERT_NE(simulator_, nullptr);
        simulator_->set_folders({{"宝贝图片", "11"}, {"详情", "12"}});
        server_->script("/a.jpg", {answer(kJpeg)});
        server_->script("/p.png", {answer(kProtected)});
        server_->script("/r.gif", {answer(kRefused)});
        simulator_->protect_uploads_of(kProtected);
        simulator_->refuse_uploads_of(kRefused);

        const std::string host = simulator_->host();
        write(options_, "[DL_PIC]\r\nfall=1\r\nqchd=1\r\n[SETTINGS]\r\nlogin_host=" + host +
                            "\r\nmanager_host=" + host + "\r\nupload_host=" + host +
                            "\r\npublish_host=" + host +
                            "\r\nform_signature=" + std::string(106, 'S') +
                            "%3D%3D\r\nca_bundle=" + base::utf8_of(ca()) + "\r\n");
    }

    fs::path ca() const { return dir_ / "ca.pem"; }
    // The window's data folder, where the command looks for the cookie jar.
    fs::path data_home() const { return dir_ / "data"; }
    // Must match where the command looks below XDG_DATA_HOME, which the move helper sets to
    // data_home().
    fs::path jar() const { return data_home() / "picmove" / "cookies.txt"; }
    std::string url(const char* path) const { return server_->url(path); }

    // The login the seller made in the window, kept in its store beyond its process.
    void log_in_in_the_window() {
        // The store's folder does not exist in a new test folder, so it is made before the cookie
        // jar is used.
        fs::create_directories(jar().parent_path());
        net::NetworkSettings settings;
        settings.cookie_jar = jar();
        // Local to this function, so the store is closed before the command runs. The command can
        // see the login only through the jar file.
        net::Network network(settings);
        for (const std::string& cookie : simulator_->lasting_login()) {
            ASSERT_TRUE(network.cookie_store().add_cookie(simulator_->url("/"), cookie));
            // Cuts off the attributes: from a=b; Path=/ it keeps a=b, and the next entry holds b
            // alone. Both are recorded, because a value printed without its name would be a leak
            // as well.
            const std::string pair = cookie.substr(0, cookie.find(';'));
            secrets_.push_back(pair);
            secrets_.push_back(pair.substr(pair.find('=') + 1));
        }
    }

    // A package whose description shows the pictures at paths, in order.
    std::string package_with(const std::vector<const char*>& paths) {
        std::string description = "<P>shop</P>";
        for (const char* path : paths) {
            description += "<IMG src=\"\"" + url(path) + "\"\">";
        }
        const std::string text = "title,description\r\n\"item\",\"" + description + "\"\r\n";
        write(package_, text);
        return text;
    }

    CliRun move(const std::string& arguments) {
        return run("move " + quoted(package_) + " --options " + quoted(options_) + " " + arguments,
                   test::user_data_variables(data_home()));
    }

    // Looks through both output streams for each recorded cookie and value. If no login was made
    // the list is empty and the check passes without looking at anything.
    void expect_no_login_in(const CliRun& output) const {
        for (const std::string& secret : secrets_) {
            EXPECT_EQ(output.out.find(secret), std::string::npos) << secret;
            EXPECT_EQ(output.err.find(secret), std::string::npos) << secret;
        }
    }

    // The same path that options_with_policy writes to, so calling that helper in these tests
    // would wipe out the simulator's hosts.
    const fs::path options_ = dir_ / "options.ini";
    const fs::path package_ = dir_ / "shop.csv";
    std::unique_ptr<test::MarketplaceSimulator> simulator_;
    // Grows with every login in a test, so output is also checked against logins made for earlier
    // cases.
    std::vector<std::string> secrets_;  // the login's cookies and their values
};

TEST_F(CliUploadTest, UploadsIntoTheChosenFolderEmptiesProtectedPicturesAndKeepsFailedUploads) {
    log_in_in_the_window();
    const std::string before = package_with({"/a.jpg", "/p.png", "/r.gif"});

    const CliRun moved = move("--upload --folder 12 --public false --watermark true");
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_EQ(completion_part(moved.out),
              "下载总数： 3\n成功下载： 3   其中上传失账： 1 请点开始处理重新上传！   "
              "其中有保护已置空： 1 "
              "张\n下载失败： 0\n");
    EXPECT_NE(moved.err.find(" 张 图片有保护已置空 \r\n"), std::string::npos) << moved.err;
    // The refused picture's failure line is followed by the marketplace's reason.
    const std::size_t failed = moved.err.find(" 张 图片 上传失败，已自动留在列表内");
    ASSERT_NE(failed, std::string::npos) << moved.err;
    const std::size_t next = moved.err.find('\n', failed) + 1;
    const std::string line_after = moved.err.substr(next, moved.err.find('\n', next) - next);
    EXPECT_NE(line_after.find("原因：图片空间拒绝了上传：refused"), std::string::npos) << moved.err;
    // The protected picture counts as neither moved nor failed.
    EXPECT_NE(moved.out.find("\n127.0.0.1:" + std::to_string(server_->port()) +
                             "\t1\t1\t图片空间拒绝了上传：refused ×1\n"),
              std::string::npos)
        << moved.out;
    expect_no_login_in(moved);

    const auto uploads = simulator_->stored_uploads();
    ASSERT_EQ(uploads.size(), 2u);
    for (const auto& [file_id, upload] : uploads) {
        EXPECT_EQ(upload.folder_id, "12");
        EXPECT_EQ(upload.public_flag, "false");
        EXPECT_EQ(upload.watermark_flag, "true");
    }
    const std::string uploaded_id = simulator_->file_id_of(kJpeg);
    const std::string protected_id = simulator_->file_id_of(kProtected);
    ASSERT_FALSE(uploaded_id.empty());
    ASSERT_FALSE(protected_id.empty());
    const std::string uploaded_address = uploads.at(uploaded_id).address;
    EXPECT_EQ(simulator_->deleted(), std::vector<std::string>{protected_id});

    std::string expected = base::replace_all(before, url("/a.jpg"), uploaded_address);
    expected = base::replace_all(expected, url("/p.png"), "");
    EXPECT_EQ(read(package_), expected);
}

// Only the window can log in anew: a login that ends during the run stops it with a save of what
// went up, and the command says so.
TEST_F(CliUploadTest, ALoginThatEndsDuringTheRunSavesWhatWentUpAndSaysToLogInAgain) {
    log_in_in_the_window();
    const std::string before = package_with({"/a.jpg", "/p.png", "/r.gif"});
    simulator_->expire_session_after(1);

    const CliRun moved = move("--upload --folder 11");
    EXPECT_EQ(moved.exit_code, 1) << moved.err;
    EXPECT_NE(moved.err.find("请在窗口程序里重新登录图片空间"), std::string::npos) << moved.err;
    EXPECT_EQ(moved.err.find(" 张 图片 上传失败，已自动留在列表内"), std::string::npos)
        << "rows that met the ended login are not failures";
    expect_no_login_in(moved);
    // One of the two workers' pictures went up before the login ended: that one is saved.
    const auto uploads = simulator_->stored_uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const test::StoredUpload& upload = uploads.begin()->second;
    EXPECT_EQ(read(package_),
              base::replace_all(before, url(upload.picture == kJpeg ? "/a.jpg" : "/p.png"),
                                upload.address));
}

// Of three packages, the first goes up whole, the login ends during the second and the third is
// not started: the second is saved in part, and the summary counts it so, not as saved nor as
// left unsaved.
TEST_F(CliUploadTest, APackageSavedInPartWhenTheLoginEndsIsCountedSo) {
    log_in_in_the_window();
    package_with({"/a.jpg"});
    const auto shop_package = [&](const char* name, const std::vector<const char*>& paths) {
        std::string description;
        for (const char* path : paths) {
            server_->script(path, {answer(test::jpeg_picture(path))});
            description += "<IMG src=\"\"" + url(path) + "\"\">";
        }
        const fs::path file = dir_ / name;
        write(file, "title,description\r\n\"item\",\"" + description + "\"\r\n");
        return file;
    };
    const fs::path second = shop_package("second.csv", {"/b1.jpg", "/b2.jpg"});
    const fs::path third = shop_package("third.csv", {"/c1.jpg"});
    simulator_->expire_session_after(2);

    const CliRun moved = move(quoted(second) + " " + quoted(third) + " --upload --folder 11");
    EXPECT_EQ(moved.exit_code, 1) << moved.err;
    EXPECT_EQ(simulator_->stored_uploads().size(), 2u);
    const std::string summary = moved.out.substr(moved.out.find("数据包\t行数\t"));
    EXPECT_NE(summary.find("\n" + base::utf8_of(package_) + "\t1\t1\t0\t已保存\t"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("\n" + base::utf8_of(second) +
                           "\t2\t1\t0\t部分保存（图片空间不再接受登录）\t"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("\n" + base::utf8_of(third) + "\t-\t-\t-\t未开始"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find("合计：3 个数据包，已保存 1 个，部分保存 1 个；"), std::string::npos)
        << summary;
    EXPECT_NE(moved.err.find("已保存完成的部分"), std::string::npos) << moved.err;
}

// A login that ends in a run whose save then fails (the seller changed the package meanwhile):
// nothing claims that the finished part was saved.
TEST_F(CliUploadTest, ALoginThatEndsBeforeAFailedSaveClaimsNoPartSaved) {
    log_in_in_the_window();
    test::ScriptedAnswer held = answer(test::jpeg_picture("held"));
    held.held = true;
    server_->script("/h1.jpg", {held});
    held.body = test::jpeg_picture("held too");
    server_->script("/h2.jpg", {held});
    const std::string before = package_with({"/h1.jpg", "/h2.jpg"});
    simulator_->expire_session_after(1);

    std::future<CliRun> moving =
        std::async(std::launch::async, [&] { return move("--upload --folder 11"); });
    const bool both_asked = test::wait_until([&] { return server_->requests().size() >= 2; });
    const std::string changed = before + "\"more\",\"\"\r\n";
    write(package_, changed);
    server_->release_held();
    const CliRun moved = moving.get();
    ASSERT_TRUE(both_asked) << moved.err;

    EXPECT_EQ(moved.exit_code, 1) << moved.err;
    EXPECT_EQ(read(package_), changed);
    EXPECT_NE(moved.err.find("  文件保存失败！"), std::string::npos) << moved.err;
    EXPECT_NE(moved.err.find("图片空间不再接受这次登录，完成的部分也没能保存"), std::string::npos)
        << moved.err;
    EXPECT_EQ(moved.err.find("已保存完成的部分"), std::string::npos) << moved.err;
}

// The ledger beside the window's cookie store remembers what went up: the same package again
// uploads nothing and comes out the same, and --upload-again uploads anyway.
TEST_F(CliUploadTest, APackageMovedAgainTakesItsPicturesFromTheLedger) {
    log_in_in_the_window();
    const std::string before = package_with({"/a.jpg", "/p.png"});
    const CliRun first = move("--upload --folder 11");
    ASSERT_EQ(first.exit_code, 0) << first.err;
    const std::string moved = read(package_);
    EXPECT_TRUE(fs::exists(data_home() / "picmove" / "uploads.sqlite"));

    write(package_, before);
    const CliRun again = move("--upload --folder 11");
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(read(package_), moved);
    EXPECT_EQ(simulator_->uploads_of(kJpeg), 1u);
    EXPECT_NE(again.err.find("以前已上传到图片空间"), std::string::npos) << again.err;
    expect_no_login_in(again);

    write(package_, before);
    const CliRun anyway = move("--upload --folder 11 --upload-again");
    ASSERT_EQ(anyway.exit_code, 0) << anyway.err;
    EXPECT_EQ(simulator_->uploads_of(kJpeg), 2u);
    EXPECT_EQ(move("--upload-again").exit_code, 1);
}

// What the ledger holds for the seller logged in in the window, and dropping a folder's entries
// so that its pictures upload again.
TEST_F(CliUploadTest, UploadsListsWhatTheLedgerHoldsAndForgetsAFolder) {
    log_in_in_the_window();
    const std::string before = package_with({"/a.jpg", "/p.png"});
    ASSERT_EQ(move("--upload --folder 11").exit_code, 0);
    const auto uploads = [&](const std::string& arguments) {
        return run("uploads --options " + quoted(options_) + arguments,
                   test::user_data_variables(data_home()));
    };
    // The protected picture left the image space again: only the other is remembered.
    const CliRun listed = uploads("");
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    const test::StoredUpload stored =
        simulator_->stored_uploads().at(simulator_->file_id_of(kJpeg));
    EXPECT_NE(
        listed.out.find("\t11\t" + stored.address + "\t" + std::to_string(kJpeg.size()) + "\n"),
        std::string::npos)
        << listed.out;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1);
    EXPECT_EQ(uploads(" --folder 12").out, "");
    expect_no_login_in(listed);

    ASSERT_EQ(uploads(" --forget-folder 11").exit_code, 0);
    EXPECT_EQ(uploads("").out, "");
    write(package_, before);
    ASSERT_EQ(move("--upload --folder 11").exit_code, 0);
    EXPECT_EQ(simulator_->uploads_of(kJpeg), 2u);
    EXPECT_EQ(uploads(" --folder 11 --forget-folder 11").exit_code, 1);
}

// Without --public and --watermark the upload takes the login window's boxes as they start.
TEST_F(CliUploadTest, UploadsPublicWithoutWatermarkUnlessTold) {
    log_in_in_the_window();
    const std::string before = package_with({"/a.jpg"});

    const CliRun moved = move("--upload --folder 11");
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_EQ(completion_part(moved.out), "下载总数： 1\n成功下载： 1\n下载失败： 0\n");
    EXPECT_EQ(moved.err.find("登录信息无法保存"), std::string::npos) << moved.err;
    const auto uploads = simulator_->stored_uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const test::StoredUpload& upload = uploads.begin()->second;
    EXPECT_EQ(upload.folder_id, "11");
    EXPECT_EQ(upload.public_flag, "true");
    EXPECT_EQ(upload.watermark_flag, "false");
    EXPECT_EQ(read(package_), base::replace_all(before, url("/a.jpg"), upload.address));
}

// Several packages share one login check and the ledger: a picture they share goes up once.
TEST_F(CliUploadTest, APictureSharedByTwoPackagesGoesUpOnce) {
    log_in_in_the_window();
    const std::string text = package_with({"/a.jpg"});
    const fs::path second = package_.parent_path() / "second.csv";
    write(second, text);
    const CliRun moved = move(quoted(second) + " --upload --folder 11");
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    ASSERT_EQ(simulator_->stored_uploads().size(), 1u);
    const std::string address = simulator_->stored_uploads().begin()->second.address;
    EXPECT_EQ(read(package_), base::replace_all(text, url("/a.jpg"), address));
    EXPECT_EQ(read(second), read(package_));
    EXPECT_NE(moved.err.find("以前已上传到图片空间"), std::string::npos) << moved.err;
    EXPECT_EQ(simulator_->counters().manager_pages, 1u) << "one login check for the command";
    expect_no_login_in(moved);
}

// A jar the store cannot write still gives the window's login to the run, which says so before
// the first picture.
TEST_F(CliUploadTest, AJarThatCannotBeWrittenIsNamedAndTheRunStillUploads) {
    log_in_in_the_window();
    const std::string before = package_with({"/a.jpg"});
    const test::UnwritableJar locked(jar());

    const CliRun moved = move("--upload --folder 11");
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    const auto said =
        moved.err.find("picmove-cli: 登录信息无法保存到 " + base::utf8_of(jar()) + "：");
    ASSERT_NE(said, std::string::npos) << moved.err;
    EXPECT_LT(said, moved.err.find("正在下载")) << moved.err;
    expect_no_login_in(moved);
    // One of the two workers' pictures went up before the login ended: that one is saved.
    const auto uploads = simulator_->stored_uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const test::StoredUpload& upload = uploads.begin()->second;
    EXPECT_EQ(read(package_),
              base::replace_all(before, url(upload.picture == kJpeg ? "/a.jpg" : "/p.png"),
                                upload.address));
}

// Each refusal comes before the first picture is fetched, and the package stays as it was.
TEST_F(CliUploadTest, RefusesToUploadWithoutAUsableLoginOrChoice) {
    const std::string before = package_with({"/a.jpg", "/p.png"});
    struct Case {
        const char* name;
        bool logged_in;
        bool expired;
        std::string arguments;
        const char* message;
    };
    // Each case has a single obstacle. The last two check that --upload and --folder are refused
    // without each other, and the message must name the one that is absent.
    const Case cases[] = {
        {"no login in the window", false, false, "--upload --folder 11", "没有图片空间的登录"},
        {"session ended by the marketplace", true, true, "--upload --folder 11",
         "请在窗口程序里重新登录图片空间"},
        {"folder not in the image space", true, false, "--upload --folder 13",
         "没有编号为 13 的文件夹"},
        {"public neither true nor false", true, false, "--upload --folder 11 --public yes",
         "--public 的值只能是 true 或 false"},
        {"watermark neither true nor false", true, false, "--upload --folder 11 --watermark 1",
         "--watermark 的值只能是 true 或 false"},
        {"no folder", true, false, "--upload", "--folder"},
        {"folder without upload", true, false, "--folder 11", "--upload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the login of the previous case; otherwise a case without a login would find the
        // old cookie jar.
        fs::remove_all(data_home());
        if (c.logged_in) {
            log_in_in_the_window();
        }
        // Set in every round, also to false, so the expired session of one case does not carry
        // over to the next.
        simulator_->set_session_expired(c.expired);
        const CliRun refused = move(c.arguments);
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
        expect_no_login_in(refused);
        // Neither this log nor the upload counter is reset between cases, so a single early
        // request would make every later case fail too.
        EXPECT_TRUE(server_->requests().empty());
        EXPECT_EQ(simulator_->counters().uploads, 0u);
        EXPECT_EQ(read(package_), before);
    }
}

// Several packages in one command: each its own run, one after another.
class CliManyPackagesTest : public CliMoveTest {
  protected:
    CliManyPackagesTest() {
        server_->set_default(answer(kJpeg));
        test::ScriptedAnswer not_found = answer("<html><body>404</body></html>");
        not_found.status = 404;
        server_->script("/gone.jpg", {not_found});
    }

    // A package of one item with a picture for each path.
    fs::path package(const fs::path& file, const std::vector<std::string>& paths) {
        std::string description;
        for (const std::string& path : paths) {
            description += "<img src=\"\"" + server_->url(path) + "\"\">";
        }
        fs::create_directories(file.parent_path());
        write(file, "title,description\r\n\"x\",\"" + description + "\"\r\n");
        return file;
    }
    bool still_has(const fs::path& file, const std::string& path) const {
        return read(file).find(server_->url(path)) != std::string::npos;
    }
};

TEST_F(CliManyPackagesTest, EachPackageRunsOnItsOwnAndTheSummaryTellsThemApart) {
    const fs::path clean = package(dir_ / "a.csv", {"/a1.jpg", "/a2.jpg"});
    const fs::path failing = package(dir_ / "b.csv", {"/b1.jpg", "/gone.jpg"});
    const fs::path missing = dir_ / "missing.csv";
    const CliRun moved =
        run("move " + quoted(clean) + " " + quoted(missing) + " " + quoted(failing) + " " +
            quoted(clean) + " --options " + quoted(options_with_policy(1)));
    EXPECT_EQ(moved.exit_code, 2) << moved.err;

    EXPECT_FALSE(still_has(clean, "/a1.jpg"));
    EXPECT_FALSE(still_has(clean, "/a2.jpg"));
    EXPECT_FALSE(still_has(failing, "/b1.jpg"));
    EXPECT_TRUE(still_has(failing, "/gone.jpg"));
    EXPECT_FALSE(fs::exists(missing));
    // Each package has its own picture folder and report.
    for (const char* path : {"/a1.jpg", "/a2.jpg"}) {
        EXPECT_TRUE(fs::exists(dir_ / fs::path(u8"a描述图片") /
                               engine::picture_file_name(server_->url(path), kJpeg)));
    }
    EXPECT_FALSE(fs::exists(dir_ / fs::path(u8"a描述图片") /
                            engine::picture_file_name(server_->url("/b1.jpg"), kJpeg)));
    EXPECT_TRUE(fs::exists(dir_ / fs::path(u8"a_搬家报告.csv")));
    EXPECT_NE(read(dir_ / fs::path(u8"b_搬家报告.csv")).find("服务器答复 HTTP 404"),
              std::string::npos);
    EXPECT_NE(moved.err.find("picmove-cli: 无法读取数据包：" + base::utf8_of(missing)),
              std::string::npos);

    const std::string summary = moved.out.substr(moved.out.find("数据包\t行数\t"));
    const std::string expected_start =
        "数据包\t行数\t成功\t失败\t保存\t用时\n" + base::utf8_of(clean) + "\t2\t2\t0\t已保存\t";
    EXPECT_TRUE(summary.starts_with(expected_start)) << summary;
    EXPECT_NE(summary.find("\n" + base::utf8_of(missing) + "\t0\t0\t0\t无法读取数据包：" +
                           base::utf8_of(missing) + "\t"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("\n" + base::utf8_of(failing) + "\t2\t1\t1\t已保存\t"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("合计：3 个数据包，已保存 2 个；4 行，成功 3，失败 1；"),
              std::string::npos)
        << summary;
    // The package named twice ran once.
    EXPECT_EQ(moved.out.find("数据包：" + base::utf8_of(clean)),
              moved.out.rfind("数据包：" + base::utf8_of(clean)));
}

TEST_F(CliManyPackagesTest, AStopSavesTheCurrentPackageAndLeavesTheOthersUntouched) {
    if (!test::SpawnedProgram::interrupts_reach_programs()) {
        GTEST_SKIP() << test::kNoConsole;
    }
    const fs::path first = package(dir_ / "a.csv", {"/a1.jpg"});
    test::ScriptedAnswer hang = answer(kJpeg);
    hang.delay = 60s;
    server_->script("/hang.jpg", {hang});
    const fs::path second = package(dir_ / "b.csv", {"/b1.jpg", "/hang.jpg"});
    const fs::path third = package(dir_ / "c.csv", {"/c1.jpg"});
    const std::string third_before = read(third);

    const fs::path out = dir_ / "out.txt";
    const fs::path err = dir_ / "err.txt";
    std::optional<test::SpawnedProgram> child =
        spawn_cli({"move", base::utf8_of(first), base::utf8_of(second), base::utf8_of(third),
                   "--options", base::utf8_of(options_with_policy(1))},
                  out, err);
    ASSERT_TRUE(child.has_value());
    const auto asked = [&](const std::string& path) {
        for (const auto& request : server_->requests()) {
            if (request.target == path) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(test::wait_until([&] { return asked("/hang.jpg"); })) << read(err);
    child->end(test::Ending::interrupt);
    const std::optional<int> status = child->wait();
    ASSERT_TRUE(status) << read(err);
    // Packages left not started make the command fail, though every started one was saved.
    EXPECT_EQ(*status, 1) << read(err);
    EXPECT_FALSE(still_has(first, "/a1.jpg"));
    EXPECT_TRUE(still_has(second, "/hang.jpg"));
    EXPECT_FALSE(asked("/c1.jpg"));
    EXPECT_TRUE(read(third) == third_before);
    EXPECT_FALSE(fs::exists(dir_ / fs::path(u8"c描述图片")));
    const std::string shown = read(out);
    EXPECT_NE(shown.find("\n" + base::utf8_of(second) + "\t2\t"), std::string::npos) << shown;
    EXPECT_NE(shown.find("已保存（中途停止）"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\n" + base::utf8_of(third) +
                         "\t-\t-\t-\t未开始（处理已停止），数据包未改动\t-\n"),
              std::string::npos)
        << shown;
}

TEST_F(CliManyPackagesTest, AFolderGivesItsPackagesButNotTheProgramsOwnFiles) {
    const fs::path shop = dir_ / "shop";
    const fs::path a = package(shop / "a.csv", {"/a1.jpg"});
    const fs::path b = package(shop / "b.csv", {"/b1.jpg"});
    const fs::path deeper = package(shop / "old" / "c.csv", {"/c1.jpg"});
    // What an earlier run left beside the packages: a backup, a report, a set-aside result.
    const fs::path backup = package(shop / fs::path(u8"a_95710备份.csv"), {"/x.jpg"});
    const fs::path second_backup = package(shop / fs::path(u8"a_95710备份_2.csv"), {"/x.jpg"});
    write(shop / fs::path(u8"a_搬家报告.csv"), "\xEF\xBB\xBF\"序号\"\r\n");
    const std::string options = " --options " + quoted(options_with_policy(1));

    const CliRun moved = run("move " + quoted(shop) + options);
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_FALSE(still_has(a, "/a1.jpg"));
    EXPECT_FALSE(still_has(b, "/b1.jpg"));
    EXPECT_TRUE(still_has(deeper, "/c1.jpg"));
    EXPECT_TRUE(still_has(backup, "/x.jpg"));
    EXPECT_TRUE(still_has(second_backup, "/x.jpg"));
    EXPECT_NE(read(shop / fs::path(u8"a_搬家报告.csv")).find("\"已转移\""), std::string::npos);
    EXPECT_NE(moved.out.find("合计：2 个数据包，已保存 2 个；"), std::string::npos) << moved.out;

    const CliRun down = run("move " + quoted(shop) + " --recursive" + options);
    ASSERT_EQ(down.exit_code, 0) << down.err;
    EXPECT_FALSE(still_has(deeper, "/c1.jpg"));
    EXPECT_TRUE(still_has(backup, "/x.jpg"));

    // Reports of several packages go into the folder --report names.
    const fs::path reports = dir_ / "reports";
    package(a, {"/a1.jpg"});
    const CliRun elsewhere =
        run("move " + quoted(a) + " " + quoted(b) + options + " --report " + quoted(reports));
    ASSERT_EQ(elsewhere.exit_code, 0) << elsewhere.err;
    EXPECT_TRUE(fs::exists(reports / fs::path(u8"a_搬家报告.csv")));
    EXPECT_TRUE(fs::exists(reports / fs::path(u8"b_搬家报告.csv")));

    // list takes several packages too, and names each row's.
    package(a, {"/a1.jpg"});
    package(deeper, {"/c1.jpg"});
    const CliRun listed = run("list " + quoted(a) + " " + quoted(deeper));
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(listed.out, base::utf8_of(a) + "\t\"" + server_->url("/a1.jpg") + "\n" +
                              base::utf8_of(deeper) + "\t\"" + server_->url("/c1.jpg") + "\n");
}

// A folder's ".csv" files in any letter case are packages, a seller's own "…_2024备份.csv" too;
// the backup and the report an earlier run left beside a package are not, and each command says
// which files it skipped and why.
TEST_F(CliManyPackagesTest, AFolderTakesEveryCsvAndNamesTheProgramsOwnFilesItSkips) {
    const fs::path shop = dir_ / "shop";
    const fs::path a = package(shop / "a.csv", {"/a1.jpg"});
    const std::string options =
        " --options " + quoted(options_with_policy(1, "[PR_INFO]\r\nbackups=1\r\n"));
    ASSERT_EQ(run("move " + quoted(a) + options).exit_code, 0);
    fs::path backup;
    for (const auto& entry : fs::directory_iterator(shop)) {
        if (base::utf8_of(entry.path().filename()).ends_with("备份.csv")) {
            backup = entry.path();
        }
    }
    ASSERT_FALSE(backup.empty());
    const fs::path report = shop / fs::path(u8"a_搬家报告.csv");
    ASSERT_TRUE(fs::is_regular_file(report));
    package(a, {"/a2.jpg"});
    const fs::path capitals = package(shop / "B.CSV", {"/b1.jpg"});
    const fs::path sellers = package(shop / fs::path(u8"店铺_2024备份.csv"), {"/s1.jpg"});

    const std::string skipped = "picmove-cli: 跳过 " + base::utf8_of(backup) +
                                "：这是本程序做的备份\npicmove-cli: 跳过 " + base::utf8_of(report) +
                                "：这是搬家报告\n";
    const CliRun listed = run("list " + quoted(shop));
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_TRUE(listed.err.starts_with(skipped)) << listed.err;
    const CliRun moved = run("move " + quoted(shop) + options);
    ASSERT_EQ(moved.exit_code, 0) << moved.err;
    EXPECT_TRUE(moved.err.starts_with(skipped)) << moved.err;
    EXPECT_FALSE(still_has(a, "/a2.jpg"));
    EXPECT_FALSE(still_has(capitals, "/b1.jpg"));
    EXPECT_FALSE(still_has(sellers, "/s1.jpg"));
    EXPECT_TRUE(still_has(backup, "/a1.jpg"));
    EXPECT_NE(moved.out.find("合计：3 个数据包，已保存 3 个；"), std::string::npos) << moved.out;
}

// With several packages --report names the folder the reports go into: a file there, or a name
// ending in ".csv", is refused before any package is listed, and nothing is made of it. One
// package still takes a report file.
TEST_F(CliManyPackagesTest, AReportFileForSeveralPackagesIsRefusedBeforeAnyListing) {
    const fs::path a = package(dir_ / "shop" / "a.csv", {"/a1.jpg"});
    const fs::path b = package(dir_ / "shop" / "b.csv", {"/b1.jpg"});
    const fs::path existing = dir_ / "report.txt";
    write(existing, "the seller's");
    struct Case {
        const char* name;
        std::string packages;
        fs::path report;
    };
    const Case cases[] = {
        {"an existing file", quoted(a) + " " + quoted(b), existing},
        {"a .csv name", quoted(a) + " " + quoted(b), dir_ / "all.csv"},
        {"a folder and a .CSV name", quoted(dir_ / "shop"), dir_ / "ALL.CSV"},
    };
    const std::string options = " --options " + quoted(options_with_policy(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun refused =
            run("move " + c.packages + options + " --report " + quoted(c.report));
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err,
                  "picmove-cli: 处理多个数据包时 --report 须是存放报告的文件夹，不能是文件：" +
                      base::utf8_of(c.report) + "\n");
        EXPECT_TRUE(server_->requests().empty());
        EXPECT_TRUE(still_has(a, "/a1.jpg"));
        EXPECT_TRUE(still_has(b, "/b1.jpg"));
    }
    EXPECT_EQ(read(existing), "the seller's");
    EXPECT_FALSE(fs::exists(dir_ / "all.csv"));
    EXPECT_FALSE(fs::exists(dir_ / "ALL.CSV"));

    const fs::path one = dir_ / "one.csv";
    const CliRun single = run("move " + quoted(a) + options + " --report " + quoted(one));
    ASSERT_EQ(single.exit_code, 0) << single.err;
    EXPECT_TRUE(fs::is_regular_file(one));
    EXPECT_FALSE(still_has(a, "/a1.jpg"));
}

// The packages a folder gives are named wherever the command names a package: the line before
// each one's figures, the summary, a refusal, and each row that list prints.
TEST_F(CliManyPackagesTest, EveryPackageOfAFolderIsNamed) {
    const fs::path shop = dir_ / "shop";
    const fs::path a = package(shop / "a.csv", {"/a1.jpg"});
    const fs::path cut = shop / "b.csv";
    write(cut, "title,description\r\n\"x\",\"<img src=\"\"" + server_->url("/b1.jpg") +
                   "\"\">\"\r\n\0more"s);
    const CliRun moved =
        run("move " + quoted(shop) + " --options " + quoted(options_with_policy(1)));
    EXPECT_EQ(moved.exit_code, 2) << moved.err;
    EXPECT_NE(moved.out.find("数据包：" + base::utf8_of(a) + "\n"), std::string::npos) << moved.out;
    EXPECT_NE(moved.out.find("数据包：" + base::utf8_of(cut) + "\n"), std::string::npos)
        << moved.out;
    EXPECT_NE(moved.out.find("\n" + base::utf8_of(a) + "\t1\t1\t0\t已保存\t"), std::string::npos)
        << moved.out;
    EXPECT_NE(moved.out.find("\n" + base::utf8_of(cut) + "\t0\t0\t0\t"), std::string::npos)
        << moved.out;
    EXPECT_NE(moved.err.find("不会处理和保存：" + base::utf8_of(cut) + "\n"), std::string::npos)
        << moved.err;

    package(a, {"/a1.jpg"});
    const CliRun listed = run("list " + quoted(shop));
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.out, base::utf8_of(a) + "\t\"" + server_->url("/a1.jpg") + "\n" +
                              base::utf8_of(cut) + "\t\"" + server_->url("/b1.jpg") + "\n");
}

// Two packages of one name in different folders keep a report each in the folder --report names:
// the second gets a number, the command says which went where, and a later command does not take
// the numbered report for a package.
TEST_F(CliManyPackagesTest, SameNamedPackagesKeepAReportEach) {
    const fs::path first = dir_ / "shops" / "a" / "x.csv";
    const fs::path second = dir_ / "shops" / "b" / "x.csv";
    const fs::path reports = dir_ / "shops" / "reports";
    const fs::path first_report = reports / fs::path(u8"x_搬家报告.csv");
    const fs::path second_report = reports / fs::path(u8"x_搬家报告_2.csv");
    const std::string options =
        " --options " + quoted(options_with_policy(1)) + " --report " + quoted(reports);
    // Named first, so that the folder of reports is there when the folder goes down into it.
    const std::string named[] = {quoted(first) + " " + quoted(second),
                                 quoted(dir_ / "shops") + " --recursive"};
    for (int i = 0; i < 2; ++i) {
        const std::string& packages = named[i];
        SCOPED_TRACE(packages);
        // Pictures of their own, so that each command's reports show its own run.
        const std::string first_picture = "/a-" + std::to_string(i) + ".jpg";
        const std::string second_picture = "/b-" + std::to_string(i) + ".jpg";
        package(first, {first_picture});
        package(second, {second_picture});
        const CliRun moved = run("move " + packages + options);
        ASSERT_EQ(moved.exit_code, 0) << moved.err;
        EXPECT_NE(read(first_report).find(server_->url(first_picture)), std::string::npos);
        EXPECT_NE(read(second_report).find(server_->url(second_picture)), std::string::npos);
        const std::size_t second_shown = moved.out.find("数据包：" + base::utf8_of(second) + "\n");
        ASSERT_NE(second_shown, std::string::npos) << moved.out;
        EXPECT_LT(moved.out.find("搬家报告：" + base::utf8_of(first_report) + "\n"), second_shown)
            << moved.out;
        EXPECT_GT(moved.out.find("搬家报告：" + base::utf8_of(second_report) + "\n"), second_shown)
            << moved.out;
        EXPECT_NE(moved.out.find("合计：2 个数据包，已保存 2 个；"), std::string::npos)
            << moved.out;
    }
}

// A name the system cannot even look up (too long, or a link that leads round to itself, which
// root cannot read past either) is a package that cannot be read: exit 2 with the system's reason,
// for move and list alike.
TEST_F(CliMoveTest, ANameTheSystemCannotLookUpIsAnUnreadablePackage) {
    const fs::path loop = dir_ / "loop.csv";
    if (test::symlinks_available()) {
        test::make_symlink(loop.filename(), loop);
    }
    struct Case {
        fs::path name;
        const char* why;
        test::CaseNeeds needs = {};
    };
    const Case cases[] = {
        {dir_ / (std::string(300, 'a') + ".csv"), "文件名或路径太长"},
        {loop, "符号链接层数太多，或绕成了圈", {.link = true}},
    };
    const std::string options = " --options " + quoted(options_with_policy(1));
    for (const Case& c : cases) {
        if (test::case_cannot_hold(base::utf8_of(c.name.filename()), c.needs)) {
            continue;
        }
        const std::string reason =
            "picmove-cli: 无法读取数据包：" + base::utf8_of(c.name) + "（" + c.why + "）\n";
        for (const std::string command : {"move", "list"}) {
            SCOPED_TRACE(command + " " + base::utf8_of(c.name));
            const CliRun refused = run(command + " " + quoted(c.name) + options);
            EXPECT_EQ(refused.exit_code, 2) << refused.err;
            EXPECT_NE(refused.err.find(reason), std::string::npos) << refused.err;
        }
    }
}

// Uploading runs that a kill cuts short, or that run at once, and runs that upload everything
// anyway: whatever happens, the next run finds every picture that went up.
class CliUploadOnceTest : public CliUploadTest {
  protected:
    static std::string picture(int i) { return test::jpeg_picture("once " + std::to_string(i)); }
    static std::string path(int i) { return "/once" + std::to_string(i) + ".jpg"; }
    // A package of pictures of their own, the first count of picture(0), picture(1) and so on.
    std::string package_of_distinct(int count, const fs::path& file) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            server_->script(path(i), {answer(picture(i))});
            paths.push_back(path(i));
        }
        std::string description;
        for (const std::string& path : paths) {
            description += "<IMG src=\"\"" + server_->url(path) + "\"\">";
        }
        const std::string text = "title,description\r\n\"item\",\"" + description + "\"\r\n";
        write(file, text);
        return text;
    }
    // The package of count pictures as a run that moved them all leaves it.
    std::string all_moved(std::string text, int count) const {
        const auto uploads = simulator_->stored_uploads();
        for (int i = 0; i < count; ++i) {
            const auto stored = uploads.find(simulator_->file_id_of(picture(i)));
            if (stored != uploads.end()) {
                text = base::replace_all(text, server_->url(path(i)), stored->second.address);
            }
        }
        return text;
    }
    // picmove-cli move --upload of the package, with the window's data folder.
    std::optional<test::SpawnedProgram> spawn_move(const fs::path& package,
                                                   const std::string& tag) {
        return spawn_cli({"move", base::utf8_of(package), "--options", base::utf8_of(options_),
                          "--upload", "--folder", "11"},
                         dir_ / (tag + ".out"), dir_ / (tag + ".err"),
                         test::user_data_variables(data_home()));
    }
    // The entries of the ledger's file, read as another program would; 0 while it has none.
    std::size_t ledger_entries() const {
        const fs::path file = data_home() / "picmove" / "uploads.sqlite";
        sqlite3* db = nullptr;
        std::size_t entries = 0;
        if (sqlite3_open_v2(base::utf8_of(file).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM uploads", -1, &statement, nullptr) ==
                    SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW) {
                entries = static_cast<std::size_t>(sqlite3_column_int64(statement, 0));
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return entries;
    }
    // How many pictures the marketplace holds more than once.
    std::size_t pictures_uploaded_twice(int count) const {
        std::size_t twice = 0;
        for (int i = 0; i < count; ++i) {
            twice += simulator_->uploads_of(picture(i)) > 1 ? 1 : 0;
        }
        return twice;
    }
};

// The run is killed once the marketplace has stored this many uploads, both workers' alike: the
// first pair, the second, and the last, whose run had not yet saved the package.
class CliUploadKillTest : public CliUploadOnceTest,
                          public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CliUploadKillTest, AfterAKillTheNextRunUploadsNoPictureAgain) {
    constexpr int kPictures = 6;
    log_in_in_the_window();
    const std::string before = package_of_distinct(kPictures, package_);
    std::optional<test::SpawnedProgram> child = spawn_move(package_, "killed");
    ASSERT_TRUE(child.has_value());
    const std::size_t stored = GetParam();
    ASSERT_TRUE(test::wait_until([&] { return simulator_->stored_uploads().size() >= stored; }))
        << read(dir_ / "killed.err");
    // Both workers' answers are in, and the next uploads are a pace away. The ledger learns of
    // them at once; the wait is bounded within that pace, so that a run that would tell the
    // ledger only after it is killed there all the same.
    static_cast<void>(test::wait_until(
        [&] { return ledger_entries() == simulator_->stored_uploads().size(); }, 1200ms));
    child->end(test::Ending::kill);
    ASSERT_TRUE(child->wait().has_value());

    const CliRun again = move("--upload --folder 11");
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.err.find("另一个上传正在进行"), std::string::npos)
        << "the killed run's turn went with it";
    EXPECT_EQ(pictures_uploaded_twice(kPictures), 0u);
    EXPECT_EQ(simulator_->stored_uploads().size(), static_cast<std::size_t>(kPictures));
    EXPECT_EQ(read(package_), all_moved(before, kPictures));
}

INSTANTIATE_TEST_SUITE_P(Moments, CliUploadKillTest, ::testing::Values(2u, 4u, 6u),
                         [](const auto& stored) {
                             return "After" + std::to_string(stored.param) + "Uploads";
                         });

// Two runs of one seller at once on packages that share their pictures: one waits for the other
// and takes its uploads.
TEST_F(CliUploadOnceTest, TwoRunsAtOnceUploadEachPictureOnce) {
    constexpr int kPictures = 8;
    log_in_in_the_window();
    const fs::path second = dir_ / "second.csv";
    const std::string before = package_of_distinct(kPictures, package_);
    write(second, before);
    std::optional<test::SpawnedProgram> first_run = spawn_move(package_, "first");
    std::optional<test::SpawnedProgram> second_run = spawn_move(second, "second");
    ASSERT_TRUE(first_run.has_value());
    ASSERT_TRUE(second_run.has_value());
    const std::optional<int> first_status = first_run->wait(60s);
    const std::optional<int> second_status = second_run->wait(60s);
    const std::string logs = read(dir_ / "first.err") + read(dir_ / "second.err");
    ASSERT_TRUE(first_status && second_status) << logs;
    EXPECT_EQ(*first_status, 0) << logs;
    EXPECT_EQ(*second_status, 0) << logs;
    EXPECT_EQ(simulator_->stored_uploads().size(), static_cast<std::size_t>(kPictures));
    EXPECT_EQ(pictures_uploaded_twice(kPictures), 0u);
    EXPECT_EQ(read(package_), all_moved(before, kPictures));
    EXPECT_EQ(read(second), all_moved(before, kPictures));
    EXPECT_NE(logs.find("另一个上传正在进行，等它结束后再上传"), std::string::npos) << logs;
}

// A run that does not take earlier uploads still tells the ledger what it uploaded, so that the
// next plain run takes those.
TEST_F(CliUploadOnceTest, ARunThatUploadsAnywayStillRecordsWhatWentUp) {
    struct Case {
        const char* name;
        const char* arguments;
        const char* settings;
    };
    const Case cases[] = {
        {"--upload-again", " --upload-again", ""},
        {"reuse_uploads=0", "", "reuse_uploads=0\r\n"},
    };
    const std::string plain_options = read(options_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data_home());
        log_in_in_the_window();
        const std::size_t uploads_before = simulator_->stored_uploads().size();
        const std::string before = package_of_distinct(2, package_);
        write(options_, plain_options + c.settings);
        const CliRun anyway = move(std::string("--upload --folder 11") + c.arguments);
        ASSERT_EQ(anyway.exit_code, 0) << anyway.err;
        const std::string moved = read(package_);
        EXPECT_EQ(simulator_->stored_uploads().size(), uploads_before + 2);

        write(options_, plain_options);
        write(package_, before);
        const CliRun plain = move("--upload --folder 11");
        ASSERT_EQ(plain.exit_code, 0) << plain.err;
        EXPECT_EQ(simulator_->stored_uploads().size(), uploads_before + 2);
        EXPECT_EQ(read(package_), moved);
    }
}

}  // namespace
}  // namespace picmove
