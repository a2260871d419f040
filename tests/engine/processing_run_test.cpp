// Runs against pictures served from 127.0.0.1, with real files in a temporary package folder.

#include "engine/run/processing_run.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include "base/text/base64.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "base/text/path_text.h"
#include "config/settings.h"
#include "engine/report/run_report_reading.h"
#include "engine/run/local_store.h"
#include "engine/run/network_limits.h"
#include "engine/run/picture_bytes.h"
#include "net/network.h"
#include "package/memory_address_list.h"
#include "package/package_listing.h"
#include "package/package_place.h"
#include "rules/rule_list.h"
#include "support/raw_listener.h"
#include "support/recording_server.h"
#include "support/system/file_kinds.h"
#include "support/system/platform.h"
#include "support/test_folder.h"
#include "support/test_pictures.h"
#include "support/wait_until.h"
#include "tests/engine/run_test_support.h"

namespace picmove::engine {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::wait_until;
using testing::read_file;
using testing::RecordingObserver;
using testing::write_file;

const std::string kJpeg =
    "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01"s + std::string(300, 'j') + "\xFF\xD9";
const std::string kPng = test::png_picture(std::string(200, 'p'));
const std::string kTiff = "II\x2A\x00\x08\x00\x00\x00"s + std::string(100, 't');
const std::string kHtml = "<html><body>shop closed</body></html>";
const std::string kUnknownFormat = "qoif\0\0\0\x01\0\0\0\x01\x04\0"s;

test::ScriptedAnswer answer(std::string body, std::chrono::milliseconds delay = 0ms) {
    test::ScriptedAnswer a;
    a.body = std::move(body);
    a.delay = delay;
    return a;
}

// The path in the system's own form, in GBK, as the package holds a stored picture's path.
std::string gbk_path(std::filesystem::path path) {
    const std::u8string utf8 = path.make_preferred().u8string();
    return base::utf8_to_gbk(std::string(utf8.begin(), utf8.end()));
}

test::ScriptedAnswer dropped() {
    test::ScriptedAnswer a;
    a.drop_connection = true;
    return a;
}

class ProcessingRunTest : public ::testing::Test {
  protected:
    ProcessingRunTest() {
        server_ = test::RecordingServer::start_http();
        server_->script("/a.jpg", {answer(kJpeg)});
        server_->script("/b.png", {answer(kPng)});
        server_->script("/c.tif", {answer(kTiff)});
        server_->script("/page.html", {answer(kHtml)});
        server_->script("/odd.bin", {answer(kUnknownFormat)});
        server_->script("/missing.jpg", {answer("<h1>404 Not Found</h1>")});
        server_->script("/dropped.jpg", {dropped()});
        server_->script("/hang.jpg", {answer(kJpeg, 30s)});
        // Ten bytes of a JPEG under a Content-Length of ten: the transfer is whole, the picture
        // is not.
        server_->script("/cut.jpg", {answer(kJpeg.substr(0, 10))});
        config::MovingOptions moving;
        moving.failure_policy = config::FailurePolicy::keep_address;
        options_.set(moving);
        write_file(package_path(), "");
    }

    std::filesystem::path package_path() const {
        return place_ ? place_->file : folder_.path() / "shop.csv";
    }
    package::PackagePlace place() const {
        if (place_) {
            return *place_;
        }
        return package::choose_package(base::utf8_of(package_path()));
    }
    std::filesystem::path stored(const std::string& file_name) const {
        return picture_folder(place()) / file_name;
    }

    // A row with the double-quote marker for a path of the server.
    std::string row(const std::string& path) const { return "\"" + server_->url(path); }
    // A package text holding each row's address in an img element.
    static std::string package_of(const std::vector<std::string>& rows) {
        std::string text = "title,description\r\n";
        for (const auto& r : rows) {
            // The marker decides the place of the address: ">" puts it between img tags, and a
            // quote stays as the opening quote of src. Rows marked "#" add nothing, so a text of
            // such rows is just the header line.
            if (r[0] == '>') {
                text += "x,\"<img>" + r.substr(1) + "</img>\"\r\n";
            } else if (r[0] != '#') {
                text += "x,\"<img src=" + r + "\">\"\r\n";
            }
        }
        return text;
    }

    std::unique_ptr<ProcessingRun> start(const std::vector<std::string>& rows,
                                         RunHooks hooks = {}) {
        package_ = std::make_unique<PackageText>(package_text_.value_or(package_of(rows)));
        auto run = std::make_unique<ProcessingRun>(RunSetup{rows, place(), *package_, options_,
                                                            limited_ ? *limited_ : network_,
                                                            observer_, hooks, report_});
        run->start();
        return run;
    }

    RunEnd run_to_end(const std::vector<std::string>& rows, RunHooks hooks = {}) {
        // The run is kept until its end is reported and destroyed on return, so the checks after
        // this call see a settled state.
        auto run = start(rows, hooks);
        const auto end = observer_.wait_end();
        EXPECT_TRUE(end.has_value());
        // A missing end is already a failure above. The default value lets the test go on to its
        // other checks instead of reading an empty optional.
        return end.value_or(RunEnd{});
    }

    // The host of each row, as the run's report names it.
    std::vector<std::string> report_hosts() const {
        std::vector<std::string> hosts;
        const Result<RunReport> read = read_run_report(report_.value_or(""));
        EXPECT_TRUE(read) << read.reason();
        for (const ReportLine& line : read ? read->lines : std::vector<ReportLine>{}) {
            hosts.push_back(line[report_column::host]);
        }
        return hosts;
    }

    std::size_t requests_for(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : server_->requests()) {
            // The comparison is exact and adds 0 or 1. Requests are counted over the whole life of
            // the server, so several rows with one address add up.
            count += request.target == path;
        }
        return count;
    }

    // The runs of start() take no picture larger than this.
    void limit_pictures_to(std::uint64_t bytes) {
        net::NetworkSettings settings;
        settings.max_body_size = bytes;
        limited_.emplace(settings);
    }

    void set_policy(config::FailurePolicy policy) {
        // Starts from the current options so that other settings a test has made stay as they are.
        config::MovingOptions moving = options_.current();
        moving.failure_policy = policy;
        options_.set(moving);
    }

    test::TestFolder folder_;
    std::unique_ptr<test::RecordingServer> server_;
    net::Network network_{net::NetworkSettings{}};
    std::optional<net::Network> limited_;
    config::LiveOptions options_;
    RecordingObserver observer_;
    std::unique_ptr<PackageText> package_;
    // The package text of the runs of start(), when not that of package_of.
    std::optional<std::string> package_text_;
    std::optional<std::filesystem::path> report_;
    // The package the runs work on, when not shop.csv in the test's folder.
    std::optional<package::PackagePlace> place_;
};

TEST_F(ProcessingRunTest, StoresEveryPictureRewritesItsRowAndSavesAtTheEnd) {
    const std::vector<std::string> rows = {row("/a.jpg"), ">" + server_->url("/b.png"),
                                           row("/c.tif"), row("/odd.bin")};
    const RunEnd end = run_to_end(rows);

    EXPECT_EQ(end.kind, RunEndKind::completed);
    EXPECT_EQ(end.counts.row_total, 4);
    EXPECT_EQ(end.counts.done, 4);
    EXPECT_EQ(end.counts.failed, 0);
    EXPECT_FALSE(end.stopped_rows.has_value());
    ASSERT_TRUE(end.save.has_value());
    EXPECT_TRUE(*end.save);
    EXPECT_EQ(observer_.finished(), (std::vector<int>{0, 1, 2, 3}));

    const auto name = [&](const std::string& path, const std::string& bytes) {
        return picture_file_name(server_->url(path), bytes);
    };
    EXPECT_EQ(read_file(stored(name("/a.jpg", kJpeg))), kJpeg);
    EXPECT_EQ(read_file(stored(name("/b.png", kPng))), kPng);
    EXPECT_TRUE(name("/c.tif", kTiff).ends_with(".tiff"));
    EXPECT_EQ(read_file(stored(name("/c.tif", kTiff))), kTiff);
    // Bytes of a format the type test does not know are stored as they came.
    EXPECT_TRUE(name("/odd.bin", kUnknownFormat).ends_with(".716F696600.JPG"));
    EXPECT_EQ(read_file(stored(name("/odd.bin", kUnknownFormat))), kUnknownFormat);
    // Recognised pictures cost one request; tiff and unknown bytes are fetched a second time.
    EXPECT_EQ(requests_for("/a.jpg"), 1u);
    EXPECT_EQ(requests_for("/c.tif"), 2u);
    EXPECT_EQ(requests_for("/odd.bin"), 2u);

    const std::string saved = read_file(package_path());
    const std::string jpeg_path = gbk_path(stored(name("/a.jpg", kJpeg)));
    // Without the leading separator of a path from the root; a Windows path begins at its drive.
    const std::string jpeg_address = test::by_platform(jpeg_path.substr(1), jpeg_path);
    EXPECT_NE(saved.find("<img src=\"FILE:///" + jpeg_address + "\">"), std::string::npos);
    // The content of an img element gets the plain path.
    EXPECT_NE(saved.find("<img>" + gbk_path(stored(name("/b.png", kPng))) + "</img>"),
              std::string::npos);
    EXPECT_EQ(saved.find("http://"), std::string::npos);

    EXPECT_EQ(
        observer_.lines_with("  正在下载第:1/4 张图片 " + server_->url("/a.jpg") + "\r\n").size(),
        1u);
    const auto completion = observer_.lines_with(" 处理完成！成功： 4 失败：0 正在保存文件...\r\n");
    ASSERT_EQ(completion.size(), 1u);
    EXPECT_TRUE(completion[0].starts_with("  线程："));
    EXPECT_EQ(observer_.lines().back(), "  文件保存成功！\r\n");
}

// Sellers keep their packages in folders of Chinese names, which no code page but GBK's holds,
// and deep enough that the path passes the 260 characters of Windows' old limit: such a package
// lists, moves into its picture folder and saves, and listing it again finds nothing to move.
class PackageFolderTest : public ProcessingRunTest {
  protected:
    void list_move_and_save(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        place_ = package::choose_package(base::utf8_of(folder / base::utf8_path("春季新款.csv")));
        ASSERT_TRUE(place_->valid());
        const std::vector<std::string> rows = {row("/a.jpg"), ">" + server_->url("/b.png")};
        write_file(package_path(), package_of(rows));

        package::MemoryAddressList list;
        const package::ListingResult listed = package::list_package(
            package_path(), rules::default_rule_patterns(), {}, [](std::string_view) {}, list);
        ASSERT_TRUE(listed.package_read);
        ASSERT_EQ(list.rows(), rows);
        const Result<> may_start = check_run_start(*place_, listed.stamp, options_.current());
        ASSERT_TRUE(may_start) << may_start.reason();
        package_text_ = listed.package_text;
        const RunEnd end = run_to_end(list.rows());

        EXPECT_EQ(end.counts.done, 2);
        ASSERT_TRUE(end.save.has_value());
        EXPECT_TRUE(*end.save);
        const auto jpeg = stored(picture_file_name(server_->url("/a.jpg"), kJpeg));
        const auto png = stored(picture_file_name(server_->url("/b.png"), kPng));
        EXPECT_EQ(jpeg.parent_path(), folder / base::utf8_path("春季新款描述图片"));
        EXPECT_EQ(read_file(jpeg), kJpeg);
        EXPECT_EQ(read_file(png), kPng);
        const std::string saved = read_file(package_path());
        EXPECT_NE(saved.find("\"" + local_picture_address('"', jpeg) + "\""), std::string::npos)
            << saved;
        EXPECT_NE(saved.find("<img>" + gbk_path(png) + "</img>"), std::string::npos) << saved;
        EXPECT_EQ(saved.find("http://"), std::string::npos) << saved;

        package::MemoryAddressList again;
        package::list_package(
            package_path(), rules::default_rule_patterns(), {}, [](std::string_view) {}, again);
        EXPECT_EQ(again.row_count(), 0);
    }
};

TEST_F(PackageFolderTest, InFoldersOfChineseNames) {
    list_move_and_save(folder_.path() / base::utf8_path("店铺资料") /
                       base::utf8_path("淘宝数据包"));
}

TEST_F(PackageFolderTest, DeeperThan260Characters) {
    // Characters, not bytes: the limit counts the path's UTF-16 units.
    std::filesystem::path deep = folder_.path();
    for (int level = 0; deep.u16string().size() <= 260; ++level) {
        deep /=
            base::utf8_path("店铺资料第" + std::to_string(level) + "层-" + std::string(20, 'd'));
    }
    list_move_and_save(deep);
}

// Rows listed without regard to case keep the scheme as the package wrote it; the second request
// of a tiff or of unknown bytes still goes to the picture's own host.
TEST_F(ProcessingRunTest, ASchemeInCapitalsIsFetchedTwiceFromThePicturesHost) {
    const std::vector<std::string> rows = {"\"HTTP://" + server_->host() + "/c.tif",
                                           "\"hTTp://" + server_->host() + "/odd.bin"};
    const RunEnd end = run_to_end(rows);

    EXPECT_EQ(end.counts.done, 2);
    EXPECT_EQ(end.counts.failed, 0);
    EXPECT_EQ(requests_for("/c.tif"), 2u);
    EXPECT_EQ(requests_for("/odd.bin"), 2u);
    EXPECT_EQ(read_file(stored(picture_file_name(rows[0].substr(1), kTiff))), kTiff);
    EXPECT_EQ(read_file(stored(picture_file_name(rows[1].substr(1), kUnknownFormat))),
              kUnknownFormat);
    EXPECT_TRUE(observer_.lines_with("找不到图片所在的主机").empty());
    const std::string saved = read_file(package_path());
    EXPECT_EQ(saved.find(server_->host()), std::string::npos);
    EXPECT_NE(saved.find(gbk_path(stored(picture_file_name(rows[0].substr(1), kTiff))).substr(1)),
              std::string::npos);
}

// One policy and its visible effects: the rows taken off the list, whether their addresses leave
// the text, the least number of requests a failing row costs, and the line logged for it.
struct PolicyCase {
    config::FailurePolicy policy;
    std::vector<int> finished;
    bool addresses_deleted;
    std::size_t requests_per_failure;
    const char* line;
};

// GoogleTest finds this function by its name and argument type and uses it to print the parameter.
// Without it, a failing case would be shown as raw bytes.
void PrintTo(const PolicyCase& c, std::ostream* out) {
    *out << "policy" << static_cast<int>(c.policy);
}

class FailurePolicyTest : public ProcessingRunTest,
                          public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(FailurePolicyTest, DecidesWhatBecomesOfAnUnusableDownload) {
    const PolicyCase& c = GetParam();
    set_policy(c.policy);
    const std::vector<std::string> rows = {row("/a.jpg"), row("/missing.jpg"), row("/dropped.jpg"),
                                           row("/cut.jpg")};
    const RunEnd end = run_to_end(rows);

    EXPECT_EQ(end.counts.done, 1);
    EXPECT_EQ(end.counts.failed, 3);
    EXPECT_EQ(observer_.finished(), c.finished);
    EXPECT_EQ(requests_for("/missing.jpg"), c.requests_per_failure);
    EXPECT_EQ(requests_for("/cut.jpg"), c.requests_per_failure);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(picture_folder(place())), {}), 1);
    // libcurl asks again once when a kept-alive connection drops, so only the 404 counts exactly.
    EXPECT_GE(requests_for("/dropped.jpg"), c.requests_per_failure);
    const std::string saved = read_file(package_path());
    EXPECT_EQ(saved.find(server_->url("/missing.jpg")) == std::string::npos, c.addresses_deleted);
    EXPECT_EQ(saved.find(server_->url("/dropped.jpg")) == std::string::npos, c.addresses_deleted);
    EXPECT_EQ(saved.find(server_->url("/cut.jpg")) == std::string::npos, c.addresses_deleted);
    EXPECT_EQ(observer_.lines_with(c.line).size(), 3u);
    EXPECT_EQ(observer_.lines_with(" 原图下载结果为空 已经删除 ").size(),
              c.addresses_deleted ? 3u : 0u);
}

// The log puts the row's address straight after this text, so some tests append the address to
// find the line of one row.
const char* const kKeptLine =
    " 张 描述图片 原图下载结果为空，已自动留在列表内，处理完后请点【开始处理】重试！";

INSTANTIATE_TEST_SUITE_P(
    Policies, FailurePolicyTest,
    ::testing::Values(PolicyCase{config::FailurePolicy::keep_address, {0}, false, 2, kKeptLine},
                      PolicyCase{config::FailurePolicy::delete_picture,
                                 {0, 1, 2, 3},
                                 true,
                                 2,
                                 " 张 描述图片 原图下载结果为空 已经删除 "},
                      PolicyCase{config::FailurePolicy::download_again,
                                 {0, 1, 2, 3},
                                 true,
                                 3,
                                 " 张 描述图片 原图下载结果为空 正在重新下载 "},
                      // A value the configuration does not know keeps the rows, as policy 1 does.
                      PolicyCase{config::FailurePolicy::none, {0}, false, 2, kKeptLine}));

TEST_F(ProcessingRunTest, DownloadAgainGoesOnWithAUsableSecondDownload) {
    set_policy(config::FailurePolicy::download_again);
    // COM-path GET, timed GET, then the second COM-path GET of the policy.
    server_->script("/flaky.jpg", {answer(""), answer(""), answer(kJpeg)});
    // The second download is usable but of no known type; the last try gets nothing.
    server_->script("/late.bin", {answer(""), answer(""), answer(kUnknownFormat), answer("")});
    // A web page on the second download fails the row like an empty one.
    server_->script("/late.html", {answer(""), answer(""), answer(kHtml)});
    const RunEnd end = run_to_end({row("/flaky.jpg"), row("/late.bin"), row("/late.html")});

    EXPECT_EQ(end.counts.done, 2);
    EXPECT_EQ(observer_.finished(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(read_file(stored(picture_file_name(server_->url("/flaky.jpg"), kJpeg))), kJpeg);
    EXPECT_EQ(requests_for("/late.bin"), 4u);
    EXPECT_EQ(read_file(stored(picture_file_name(server_->url("/late.bin"), kUnknownFormat))),
              kUnknownFormat);
    EXPECT_EQ(requests_for("/late.html"), 3u);
    EXPECT_EQ(read_file(package_path()).find(server_->url("/late.html")), std::string::npos);
}

TEST_F(ProcessingRunTest, LocalPictureRowsReadTheirTbiFileAndOnlyAPlainName) {
    const std::filesystem::path tbi_folder = folder_.path() / "shop";
    std::filesystem::create_directories(tbi_folder);
    write_file(tbi_folder / "ab12.tbi", kJpeg);
    // Beside the package, where a crafted name would reach it.
    write_file(folder_.path() / "secret.tbi", kPng);
    server_->script("/entry.jpg", {answer(kJpeg)});
    set_policy(config::FailurePolicy::delete_picture);

    const std::string local = "#ab12:1:0:|https://img.example/unused.jpg";
    const std::string crafted = "#../secret:1:0:|" + server_->url("/entry.jpg");
    const std::string missing = "#cd34:1:0:|" + server_->url("/dropped.jpg");
    report_ = folder_.path() / base::utf8_path("shop_搬家报告.csv");
    const RunEnd end = run_to_end({local, crafted, missing});

    EXPECT_EQ(end.counts.done, 2);
    EXPECT_EQ(observer_.finished(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(read_file(stored(picture_file_name(local.substr(1), kJpeg))), kJpeg);
    // The crafted name is not read: the web address after its "|" is downloaded instead.
    EXPECT_EQ(requests_for("/entry.jpg"), 1u);
    EXPECT_EQ(read_file(stored(picture_file_name(crafted.substr(1), kJpeg))), kJpeg);
    EXPECT_FALSE(std::filesystem::exists(stored(picture_file_name(crafted.substr(1), kPng))));
    // A missing file goes to the web address after its "|", then to the policy, which never
    // changes the package text for a local row.
    EXPECT_GE(requests_for("/dropped.jpg"), 1u);
    EXPECT_EQ(observer_.lines_with(" 张 描述图片 原图下载结果为空 已经删除 #").size(), 0u);
    EXPECT_EQ(observer_.lines_with(" 张 描述图片 原图下载结果为空 已经删除 cd34:1:0:|").size(), 1u);
    EXPECT_EQ(read_file(package_path()), package_of({local, crafted, missing}));
    // The report names the host a picture came from: none for the one read from its file, the
    // host and port after the "|" for those that went there.
    const std::string here = "127.0.0.1:" + std::to_string(server_->port());
    EXPECT_EQ(report_hosts(), (std::vector<std::string>{"本地图片", here, here}));
}

// A local row whose file is missing is downloaded from the web address after its "|", on every
// try the policy makes; its entry text is never asked for as an address.
TEST_F(ProcessingRunTest, ALocalRowWithoutItsFileIsDownloadedFromTheAddressAfterItsBar) {
    server_->script("/kept.jpg", {answer(""), answer(kJpeg)});
    set_policy(config::FailurePolicy::download_again);
    // Named after a host, so that a request of the entry text would reach nothing but a closed
    // port of this machine.
    const std::string missing = "#127.0.0.1:1:0:|" + server_->url("/kept.jpg");
    const std::string without_address = "#127.0.0.2:1:0:";
    // A file that holds a host's placeholder: only the policy's try goes to the address.
    std::filesystem::create_directories(folder_.path() / "shop");
    write_file(folder_.path() / "shop" / "placeholder.tbi", std::string(kPlaceholderGif));
    server_->script("/again.jpg", {answer(kJpeg)});
    const std::string placeholder = "#placeholder:1:0:|" + server_->url("/again.jpg");
    report_ = folder_.path() / base::utf8_path("shop_搬家报告.csv");
    const RunEnd end = run_to_end({missing, without_address, placeholder});

    EXPECT_EQ(end.counts.done, 2);
    EXPECT_EQ(requests_for("/kept.jpg"), 2u);
    EXPECT_EQ(requests_for("/again.jpg"), 1u);
    EXPECT_EQ(server_->requests().size(), 3u);
    EXPECT_EQ(read_file(stored(picture_file_name(missing.substr(1), kJpeg))), kJpeg);
    EXPECT_EQ(read_file(stored(picture_file_name(placeholder.substr(1), kJpeg))), kJpeg);
    // Each row's report names where its picture came from.
    const std::string here = "127.0.0.1:" + std::to_string(server_->port());
    EXPECT_EQ(report_hosts(), (std::vector<std::string>{here, "本地图片", here}));
    EXPECT_EQ(download_address('#', without_address.substr(1)), "");
    EXPECT_EQ(download_address('#', "a:1:0:|  HTTPS://h/x.jpg"), "HTTPS://h/x.jpg");
    EXPECT_EQ(download_address('"', "https://h/x.jpg"), "https://h/x.jpg");
}

TEST_F(ProcessingRunTest, LocalPictureFilesAreReadOnlyWhenRegularInsideTheFolderAndSmallEnough) {
    limit_pictures_to(4096);
    const std::filesystem::path tbi_folder = folder_.path() / "shop";
    std::filesystem::create_directories(tbi_folder);
    write_file(folder_.path() / "secret.jpg", kJpeg);
    server_->script("/none.jpg", {answer("")});
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* why;  // empty: the file is read and its picture stored
        test::CaseNeeds needs = {};
    };
    std::vector<Case> cases = {
        {"good", [](const auto& file) { write_file(file, kJpeg); }, ""},
        {"linked",
         [&](const auto& file) { test::make_symlink("good.tbi", file); },
         "",
         {.link = true}},
        {"folder", [](const auto& file) { std::filesystem::create_directory(file); },
         "是文件夹，不是文件"},
        {"pipe", [](const auto& file) { test::make_fifo(file); }, "不是普通文件", {.fifo = true}},
        {"zero",
         [](const auto& file) { test::make_symlink(test::device_file(), file); },
         "指向数据包图片文件夹以外的位置",
         {.link = true}},
        {"outside",
         [&](const auto& file) { test::make_symlink(folder_.path() / "secret.jpg", file); },
         "指向数据包图片文件夹以外的位置",
         {.link = true}},
        {"large", [](const auto& file) { write_file(file, kJpeg + std::string(4096, 'j')); },
         "文件大于 4096 字节"},
    };
    std::erase_if(cases, [](const Case& c) { return test::case_cannot_hold(c.name, c.needs); });
    std::vector<std::string> rows;
    std::vector<int> read_rows;
    for (const Case& c : cases) {
        if (std::string_view(c.why).empty()) {
            read_rows.push_back(static_cast<int>(rows.size()));
        }
        c.make(tbi_folder / (std::string(c.name) + ".tbi"));
        // A file that fails leaves the row to its entry text as an address, which gives nothing.
        rows.push_back("#" + std::string(c.name) + ":1:0:|" + server_->url("/none.jpg"));
    }
    const RunEnd end = run_to_end(rows);

    EXPECT_EQ(end.kind, RunEndKind::completed);
    EXPECT_EQ(end.counts.done, static_cast<int>(read_rows.size()));
    EXPECT_EQ(end.counts.failed, static_cast<int>(rows.size() - read_rows.size()));
    EXPECT_EQ(observer_.finished(), read_rows);
    std::set<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(picture_folder(place()))) {
        pictures.insert(entry.path());
    }
    std::set<std::filesystem::path> expected_pictures;
    for (const int row : read_rows) {
        expected_pictures.insert(stored(picture_file_name(rows[row].substr(1), kJpeg)));
    }
    EXPECT_EQ(pictures, expected_pictures);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string why = cases[i].why;
        const auto unreadable = observer_.lines_with(
            "  第:" + std::to_string(i + 1) + "/" + std::to_string(rows.size()) +
            " 张 本地图片文件无法读取 " +
            base::utf8_of(tbi_folder / (std::string(cases[i].name) + ".tbi")) + "（" + why);
        const auto kept = observer_.lines_with(std::string(kKeptLine) + rows[i].substr(1));
        EXPECT_EQ(unreadable.size(), why.empty() ? 0u : 1u);
        EXPECT_EQ(kept.size(), why.empty() ? 0u : 1u);
    }
    EXPECT_EQ(read_file(package_path()), package_of(rows));
}

// Every row whose picture fails says why on the line after its own, in the seller's words.
TEST_F(ProcessingRunTest, ARowWhosePictureFailsSaysWhyOnTheNextLineAndInItsReport) {
    // The limits come from the options file, as a seller sets them.
    write_file(folder_.path() / "options.ini",
               "[SETTINGS]\r\nmax_picture_size=4096\r\nlow_speed_limit=1000\r\n"
               "low_speed_time=1\r\n");
    limited_.emplace(
        network_settings(config::load_settings(folder_.path() / "options.ini").settings));
    test::ScriptedAnswer not_found = answer("<html><body>404 Not Found</body></html>");
    not_found.status = 404;
    server_->script("/gone.jpg", {not_found});
    // A word, not a page: the status alone says there is no picture.
    test::ScriptedAnswer forbidden = answer("Forbidden");
    forbidden.status = 403;
    server_->script("/forbidden.jpg", {forbidden});
    server_->script("/empty.jpg", {answer("")});
    server_->script("/big.jpg", {answer(kJpeg + std::string(8192, 'j'))});
    // 100 bytes a second, below the limit of 1000.
    test::ScriptedAnswer slow = answer(kJpeg + std::string(300, 's'));
    slow.pieces = 30;
    slow.piece_delay = 100ms;
    server_->script("/slow.jpg", {slow});
    // Answers that came but cannot be used, and a host that answers nothing at all.
    test::ScriptedAnswer two_lengths = answer(kJpeg);
    two_lengths.headers = {{"Content-Length", "7"}};
    server_->script("/two-lengths.jpg", {two_lengths});
    test::ScriptedAnswer encoded = answer(kJpeg);
    encoded.headers = {{"Content-Encoding", "gzip"}};
    server_->script("/encoded.jpg", {encoded});
    test::ScriptedAnswer to_file;
    // A file of the system's own, in the form of its file addresses.
    to_file.redirect_to =
        test::by_platform<std::string>("file:///etc/hostname", "file:///C:/windows/win.ini");
    server_->script("/to-file.jpg", {to_file});
    const test::RawListener bare(kJpeg, true);
    const test::RawListener silent("", false);
    struct Case {
        std::string row;
        RowOutcome outcome;
        const char* reason;  // nothing: no reason line
    };
    const std::vector<Case> cases = {
        {row("/gone.jpg"), RowOutcome::failed, "服务器答复 HTTP 404"},
        {row("/forbidden.jpg"), RowOutcome::failed, "服务器答复 HTTP 403"},
        {row("/dropped.jpg"), RowOutcome::failed,
         "没有得到答复（服务器没有答复就断开了连接，错误 52）"},
        {"\"http://127.0.0.1:1/closed.jpg", RowOutcome::failed,
         "没有得到答复（连不上服务器，错误 7）"},
        {row("/slow.jpg"), RowOutcome::failed, "图片传得太慢（每秒不到 1000 字节，持续 1 秒）"},
        {row("/big.jpg"), RowOutcome::failed, "图片太大（超过 4 KB）"},
        {row("/two-lengths.jpg"), RowOutcome::failed, "答复无法使用（给出的长度有两个，互不相同）"},
        {row("/encoded.jpg"), RowOutcome::failed, "答复无法使用（内容用了没有要求的压缩编码）"},
        {row("/to-file.jpg"), RowOutcome::failed, "答复无法使用（转向了非 HTTP 地址）"},
        {"\"" + bare.url("/bare.jpg"), RowOutcome::failed, "答复无法使用（没有 HTTP 状态行）"},
        {"\"" + silent.url("/silent.jpg"), RowOutcome::failed,
         "没有得到答复（连接后一直没有数据）"},
        {row("/page.html"), RowOutcome::failed, "得到的不是图片：网页"},
        {row("/empty.jpg"), RowOutcome::failed, "得到的不是图片：空的答复"},
        {row("/cut.jpg"), RowOutcome::failed, "图片不完整"},
        {row("/odd.bin"), RowOutcome::moved, nullptr},
        {"#gone:1:0:", RowOutcome::failed, "本地图片文件无法读取（文件或文件夹不存在）"},
    };
    std::vector<std::string> rows;
    for (const Case& c : cases) {
        rows.push_back(c.row);
    }
    report_ = folder_.path() / base::utf8_path("shop_搬家报告.csv");
    const RunEnd end = run_to_end(rows);
    EXPECT_EQ(end.counts.failed, static_cast<int>(cases.size()) - 1);
    ASSERT_EQ(end.rows.size(), cases.size());
    const Result<RunReport> report = read_run_report(*report_);
    ASSERT_TRUE(report) << report.reason();
    ASSERT_EQ(report->lines.size(), cases.size());
    const std::vector<std::string> lines = observer_.lines();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].row);
        EXPECT_EQ(end.rows.outcome(i), cases[i].outcome);
        const std::string& new_address = report->lines[i][report_column::new_address];
        if (cases[i].reason == nullptr) {
            EXPECT_EQ(end.rows.why(i), nullptr);
            EXPECT_TRUE(new_address.ends_with(".716F696600.JPG")) << new_address;
            continue;
        }
        ASSERT_NE(end.rows.why(i), nullptr);
        EXPECT_EQ(reason_words(*end.rows.why(i)), cases[i].reason);
        EXPECT_TRUE(new_address.empty());
        const std::string failed = "  第:" + std::to_string(i + 1) + "/" +
                                   std::to_string(cases.size()) + std::string(kKeptLine);
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(failed) != std::string::npos;
        });
        ASSERT_NE(at, lines.end());
        // The worker's next line is the reason; the other workers' lines may come between.
        const std::string thread = at->substr(0, at->find("  第:"));
        const auto reason = std::find_if(
            at + 1, lines.end(), [&](const std::string& line) { return line.starts_with(thread); });
        ASSERT_NE(reason, lines.end());
        EXPECT_NE(reason->find("原因：" + std::string(cases[i].reason)), std::string::npos)
            << *reason;
    }
}

TEST_F(ProcessingRunTest, APictureDownloadLargerThanTheLimitFailsItsRowAndTheRunGoesOn) {
    limit_pictures_to(4096);
    // These 8506 bytes are over the limit of 4096, while the ordinary test picture of 314 bytes
    // passes under it in the same run.
    server_->script("/big.jpg", {answer(kJpeg + std::string(8192, 'j'))});
    const RunEnd end = run_to_end({row("/a.jpg"), row("/big.jpg")});

    EXPECT_EQ(end.kind, RunEndKind::completed);
    EXPECT_EQ(end.counts.done, 1);
    EXPECT_EQ(end.counts.failed, 1);
    EXPECT_EQ(observer_.finished(), (std::vector<int>{0}));
    // Refused on the first path, then on the second, as any download that gives nothing.
    EXPECT_EQ(requests_for("/big.jpg"), 2u);
    EXPECT_EQ(observer_.lines_with(std::string(kKeptLine) + server_->url("/big.jpg")).size(), 1u);
    // One file in the folder means that no cut-off part of the large picture was stored.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(picture_folder(place())), {}), 1);
    EXPECT_NE(read_file(package_path()).find(row("/big.jpg")), std::string::npos);
}

TEST_F(ProcessingRunTest, APictureThatCannotBeWrittenIsNotCountedNorRewritten) {
    // A file where the picture folder should be: no picture can go in.
    write_file(picture_folder(place()), "in the way");
    const RunEnd end = run_to_end({row("/a.jpg")});

    EXPECT_EQ(end.counts.done, 0);
    EXPECT_EQ(end.counts.failed, 1);
    EXPECT_TRUE(observer_.finished().empty());
    // The address may be replaced only after the picture is on disk. Otherwise the package would
    // point to a file that doesn't exist.
    EXPECT_EQ(read_file(package_path()), package_of({row("/a.jpg")}));
    const auto lines = observer_.lines_with(" 张 描述图片 无法保存到 ");
    ASSERT_EQ(lines.size(), 1u);
    // The line must name the target file, so that the user can see which path was refused.
    EXPECT_NE(lines[0].find(picture_file_name(server_->url("/a.jpg"), kJpeg)), std::string::npos);
}

// A 5.36 description may write its addresses with escaped slashes; listing drops the backslashes,
// the run must find the address as the package holds it. A row whose address the package does not
// hold has moved nothing, whatever became of its picture.
TEST_F(ProcessingRunTest, A536AddressIsRewrittenInItsEscapedFormAndOnlyARewriteCountsAsMoved) {
    const auto escaped = [](const std::string& text) {
        return base::replace_all(text, "/", "\\/");
    };
    const auto description = [](const std::string& pictures) {
        return "<p>" + base::utf8_to_gbk("正品保证，運動款式。") + std::string(240, 'x') + "</p>" +
               pictures;
    };
    const auto cell = [](const std::string& gbk) {
        return base::base64_encode(base::gbk_to_utf8(gbk));
    };
    const std::string header = "\"title\"\t\"description\"\t\"note\"\r\n";
    const std::string picture = "<img src=\"" + escaped(server_->url("/a.jpg")) + "\">";
    write_file(package_path(), header + "one\t" + cell(description(picture)) + "\t\"ok\"\r\n");
    package::MemoryAddressList list;
    const package::ListingResult listed = package::list_package(
        package_path(), rules::default_rule_patterns(), {.tmall536 = true}, [](std::string_view) {},
        list);
    ASSERT_EQ(list.row_count(), 1);
    ASSERT_EQ(list.row_text(0), row("/a.jpg"));

    config::MovingOptions moving = options_.current();
    moving.tmall536 = true;
    options_.set(moving);
    const std::vector<std::string> rows = {row("/a.jpg"), row("/b.png")};
    package_text_ = listed.package_text;
    const auto run = start(rows);
    const auto end = observer_.wait_end();
    ASSERT_TRUE(end.has_value());

    EXPECT_EQ(end->counts.done, 1);
    EXPECT_EQ(end->counts.failed, 1);
    EXPECT_EQ(observer_.finished(), std::vector<int>{0});
    const std::string moved = "<img src=\"" +
                              escaped(local_picture_address(
                                  '"', stored(picture_file_name(server_->url("/a.jpg"), kJpeg)))) +
                              "\">";
    EXPECT_EQ(read_file(package_path()),
              header + "one\t" + cell(description(moved)) + "\t\"ok\"\r\n");
    EXPECT_EQ(observer_
                  .lines_with(" 张 描述图片 在数据包中找不到原地址，图片未转移，已留在列表内 " +
                              server_->url("/b.png") + "\r\n")
                  .size(),
              1u);
}

TEST_F(ProcessingRunTest, EveryRowIsTakenOnceAndTheCompletionRunsOnce) {
    const RunEnd end = run_to_end({row("/a.jpg"), row("/b.png")});
    EXPECT_EQ(end.counts.done, 2);
    EXPECT_EQ(requests_for("/a.jpg"), 1u);
    EXPECT_EQ(requests_for("/b.png"), 1u);
    EXPECT_EQ(observer_.lines_with(" 处理完成！").size(), 1u);
    // The run is gone and every worker joined: a second completion would have been reported.
    EXPECT_EQ(observer_.end_count(), 1u);

    // No rows at all: straight to the completion, which still saves and runs the clean-ups.
    RecordingObserver empty_observer;
    config::MovingOptions moving = options_.current();
    moving.links = config::LinkHandling::remove;
    options_.set(moving);
    PackageText package("x,\"<a href=\"\"http://shop/\"\">go</a>\"\r\n");
    // This run has its own observer and package text, so its end isn't mixed with that of the run
    // above. The text holds a link because its removal is the visible proof that the clean-ups
    // ran.
    ProcessingRun empty({{}, place(), package, options_, network_, empty_observer, {}});
    empty.start();
    const auto empty_end = empty_observer.wait_end();
    // The end must be there before it and its save result are read through the pointer syntax
    // below.
    ASSERT_TRUE(empty_end.has_value());
    EXPECT_EQ(empty_end->counts.row_total, 0);
    EXPECT_TRUE(*empty_end->save);
    EXPECT_EQ(read_file(package_path()), "x,\"go\"\r\n");
}

TEST_F(ProcessingRunTest, PauseHoldsTheWorkersWithoutTheRunLockUntilContinue) {
    // The workers' first pictures are held until after the pause; the others come late enough
    // that the run is still going when it is told to go on.
    std::vector<std::string> rows;
    for (int i = 0; i < 12; ++i) {
        const std::string path = "/p" + std::to_string(i) + ".jpg";
        test::ScriptedAnswer later = answer(kJpeg);
        if (i < kWorkers) {
            later.held = true;
        } else {
            later.delay = 300ms;
        }
        server_->script(path, {later});
        rows.push_back(row(path));
    }
    auto run = start(rows);
    const auto workers = static_cast<std::size_t>(kWorkers);
    // Every worker waits for its first picture when the pause comes; the pictures come after it.
    ASSERT_TRUE(wait_until([&] { return server_->requests().size() >= workers; }));
    run->pause();
    EXPECT_TRUE(run->paused());
    EXPECT_FALSE(run->moving());
    const auto moved_before = run->elapsed();
    server_->release_held();
    // Every worker has its picture once the server has sent them all: one that ignored the shut
    // gate would go on to store it and ask for the next one.
    ASSERT_TRUE(wait_until([&] { return server_->answers_sent() >= workers; }));
    EXPECT_EQ(run->counts().done, 0);
    // A paused run's clock stands still, so its rate does not fall.
    EXPECT_EQ(run->elapsed(), moved_before);
    EXPECT_EQ(server_->requests().size(), workers);
    // The package text is free: no halted worker holds the run lock.
    auto text = std::async(std::launch::async, [&] { return package_->text(); });
    EXPECT_EQ(text.wait_for(5s), std::future_status::ready);

    run->resume();
    EXPECT_TRUE(run->moving());
    const auto end = observer_.wait_end();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->counts.done, 12);
    // Nor after the end.
    EXPECT_FALSE(run->moving());
    const auto moved = run->elapsed();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(run->elapsed(), moved);
}

TEST_F(ProcessingRunTest, StopAndSaveCancelsTransfersAndSavesWhatIsFinished) {
    const std::vector<std::string> rows = {row("/a.jpg"), row("/b.png"), row("/hang.jpg"),
                                           ">" + server_->url("/hang.jpg")};
    report_ = folder_.path() / base::utf8_path("shop_搬家报告.csv");
    auto run = start(rows);
    ASSERT_TRUE(wait_until([&] { return run->counts().done == 2; }));
    ASSERT_TRUE(run->stop(ProcessingRun::StopChoice::save));
    // The hanging answers would take 30 seconds; the stop cancels them.
    const auto end = observer_.wait_end(20s);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, RunEndKind::stopped_and_saved);
    EXPECT_EQ(end->counts.done, 2);
    EXPECT_EQ(end->counts.failed, 0);
    EXPECT_TRUE(*end->save);
    EXPECT_EQ(observer_.finished(), (std::vector<int>{0, 1}));
    EXPECT_EQ(observer_
                  .lines_with("  中途停止，总数：4张，已处理2张，下次可以选择该文接继续处理，"
                              "已处理地址将不会再列出！ 正在保存文件...\r\n")
                  .size(),
              1u);
    const std::string saved = read_file(package_path());
    EXPECT_EQ(saved.find(server_->url("/a.jpg")), std::string::npos);
    EXPECT_NE(saved.find(server_->url("/hang.jpg")), std::string::npos);
    // The report has every row: the two moved, the two the stop kept the run from.
    ASSERT_TRUE(end->report.has_value());
    ASSERT_TRUE(*end->report);
    EXPECT_EQ(**end->report, *report_);
    const std::string report = read_file(*report_);
    const std::string host = "127.0.0.1:" + std::to_string(server_->port());
    EXPECT_NE(report.find("\"1\",\"" + server_->url("/a.jpg") + "\",\"" + host + "\",\"已转移\""),
              std::string::npos);
    EXPECT_NE(report.find("\"4\",\"" + server_->url("/hang.jpg") + "\",\"" + host +
                          "\",\"未处理（已停止）\",\"\",\"\"\r\n"),
              std::string::npos);
    EXPECT_EQ(observer_.lines().back(), "  搬家报告已保存到 " + base::utf8_of(*report_) + "\r\n");
    // The run is over: a second stop does nothing.
    EXPECT_FALSE(run->stop(ProcessingRun::StopChoice::save));
    EXPECT_EQ(observer_.end_count(), 1u);
}

// A stopped run counts no failures: the rows that failed before the stop and those it left go
// beside the counts. While a row hangs in a worker's hands, it may still take up to the longest a
// request may take; once the run is over no row is held.
TEST_F(ProcessingRunTest, AStopTellsTheRowsThatFailedAndThoseItLeft) {
    auto run = start(
        {row("/a.jpg"), row("/missing.jpg"), row("/hang.jpg"), ">" + server_->url("/hang.jpg")});
    ASSERT_TRUE(wait_until([&] { return run->counts().done + run->counts().failed == 2; }));
    const auto limit = std::chrono::seconds(network_.settings().max_transfer_time);
    const auto in_hand = run->in_hand_may_take();
    EXPECT_GT(in_hand, 0s);
    EXPECT_LE(in_hand, limit);
    ASSERT_TRUE(run->stop(ProcessingRun::StopChoice::save));
    const auto end = observer_.wait_end(20s);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->counts.done, 1);
    EXPECT_EQ(end->counts.failed, 0);
    ASSERT_TRUE(end->stopped_rows.has_value());
    EXPECT_EQ(end->stopped_rows->failed, 1);
    EXPECT_EQ(end->stopped_rows->not_reached, 2);
    EXPECT_EQ(run->in_hand_may_take(), 0s);
}

TEST_F(ProcessingRunTest, StopWithoutSavingWritesNothingEvenWhilePaused) {
    auto run = start({row("/a.jpg"), row("/hang.jpg")});
    ASSERT_TRUE(wait_until([&] { return run->counts().done == 1; }));
    // Workers may be halted at the gate when the stop comes. The stop has to let them out, or the
    // end would never be reported.
    run->pause();
    ASSERT_TRUE(run->stop(ProcessingRun::StopChoice::discard));
    const auto end = observer_.wait_end(10s);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->kind, RunEndKind::stopped);
    // An empty optional means that no save was tried, which differs from a save that failed.
    EXPECT_FALSE(end->save.has_value());
    EXPECT_EQ(read_file(package_path()), "");
    EXPECT_EQ(observer_.finished(), (std::vector<int>{0}));
    // The picture already stored stays.
    EXPECT_TRUE(std::filesystem::exists(stored(picture_file_name(server_->url("/a.jpg"), kJpeg))));
}

// Both kinds of stop come too late once the end is reported. They must return false, add no line
// and leave the saved file alone.
TEST_F(ProcessingRunTest, AStopAfterTheCompletionIsIgnored) {
    auto run = start({row("/a.jpg")});
    ASSERT_TRUE(observer_.wait_end().has_value());
    const std::string saved = read_file(package_path());
    EXPECT_FALSE(run->stop(ProcessingRun::StopChoice::save));
    EXPECT_FALSE(run->stop(ProcessingRun::StopChoice::discard));
    // Destroying the run before the checks makes sure that no worker is left that could still
    // report a second end.
    run.reset();
    EXPECT_EQ(observer_.end_count(), 1u);
    EXPECT_EQ(observer_.lines_with("  中途停止").size(), 0u);
    EXPECT_EQ(read_file(package_path()), saved);
}

TEST_F(ProcessingRunTest, DestroyingARunEndsItWithoutSaving) {
    auto run = start({row("/hang.jpg"), row("/hang.jpg"), row("/hang.jpg")});
    // All three rows share one address and still cost three requests. Waiting for them means that
    // the run is destroyed with its transfers open.
    ASSERT_TRUE(wait_until([&] { return requests_for("/hang.jpg") == 3; }));
    // The hanging answers would take 30 seconds; destroying the run cancels them.
    auto destroyed = std::async(std::launch::async, [&run] { run.reset(); });
    EXPECT_EQ(destroyed.wait_for(20s), std::future_status::ready);
    // An owner that drops the run gets no report of its end, unlike one that calls stop().
    EXPECT_EQ(observer_.end_count(), 0u);
    EXPECT_EQ(read_file(package_path()), "");
}

// Uploads through a hook of the test's own: even rows go up, odd rows fail.
class EvenRowsUpload final : public UploadStep {
  public:
    UploadEnd upload_row(const RowInHand& row, const Picture& picture, PackageText& package,
                         const base::LogSink&, const std::atomic<bool>&) override {
        {
            const std::lock_guard lock(mutex);
            seen.push_back(row.thread);
            pictures.push_back(picture.file_name);
        }
        if (row.row % 2 == 1) {
            return UploadOutcome::failed;
        }
        package.rewrite_row(row.row_text, "https://img.example/up" + std::to_string(row.row));
        return UploadOutcome::uploaded;
    }
    std::mutex mutex;
    std::vector<int> seen;
    std::vector<std::string> pictures;
};

TEST_F(ProcessingRunTest, UploadingRunsTwoWorkersThroughTheUploadStep) {
    config::MovingOptions moving = options_.current();
    moving.upload = true;
    options_.set(moving);
    EvenRowsUpload upload;
    const std::vector<std::string> rows = {row("/a.jpg"), row("/b.png"), row("/odd.bin")};
    auto run = start(rows, {&upload});
    EXPECT_EQ(run->worker_count(), 2);
    const auto end = observer_.wait_end();
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(end->counts.done, 3);
    EXPECT_EQ(end->counts.upload_failed, 2);
    EXPECT_EQ(end->counts.failed, 0);
    EXPECT_EQ(observer_.finished(), (std::vector<int>{1}));
    for (const int thread : upload.seen) {
        EXPECT_TRUE(thread == 1 || thread == 2);
    }
    EXPECT_FALSE(std::filesystem::exists(picture_folder(place())));
    EXPECT_NE(read_file(package_path()).find("<img src=\"https://img.example/up2\">"),
              std::string::npos);

    // Without an upload step every picture counts as an upload that failed.
    RecordingObserver without_observer;
    PackageText package(package_of(rows));
    ProcessingRun without({rows, place(), package, options_, network_, without_observer, {}});
    without.start();
    const auto without_end = without_observer.wait_end();
    ASSERT_TRUE(without_end.has_value());
    EXPECT_EQ(without_end->counts.upload_failed, 3);
    EXPECT_EQ(without_observer
                  .lines_with(" 张 图片 上传失败，已自动留在列表内，处理完后请点【开始处理】重试！")
                  .size(),
              3u);
}

// Holds every row it is given until the run's end, then settles each as uploaded.
class HoldingUpload final : public UploadStep {
  public:
    UploadEnd upload_row(const RowInHand& row, const Picture&, PackageText&, const base::LogSink&,
                         const std::atomic<bool>&) override {
        const std::lock_guard lock(mutex_);
        held_.push_back(row);
        return UploadOutcome::held;
    }
    std::vector<SettledRow> settle_held(bool run_end) override {
        const std::lock_guard lock(mutex_);
        std::vector<SettledRow> settled;
        if (run_end) {
            for (const RowInHand& row : held_) {
                settled.push_back({row, {UploadOutcome::uploaded, "https://img.example/up"}});
            }
            held_.clear();
        }
        return settled;
    }

  private:
    std::mutex mutex_;
    std::vector<RowInHand> held_;
};

// A row the upload step settles later keeps the host its picture came from.
TEST_F(ProcessingRunTest, AHeldUploadKeepsTheHostItsPictureCameFrom) {
    config::MovingOptions moving = options_.current();
    moving.upload = true;
    options_.set(moving);
    std::filesystem::create_directories(folder_.path() / "shop");
    write_file(folder_.path() / "shop" / "ab12.tbi", kJpeg);
    HoldingUpload upload;
    report_ = folder_.path() / base::utf8_path("shop_搬家报告.csv");
    const RunEnd end =
        run_to_end({"#ab12:1:0:|" + server_->url("/a.jpg"), "#cd34:1:0:|" + server_->url("/a.jpg")},
                   {&upload});
    ASSERT_EQ(end.rows.size(), 2u);
    EXPECT_EQ(end.rows.outcome(0), RowOutcome::uploaded);
    EXPECT_EQ(end.rows.outcome(1), RowOutcome::uploaded);
    EXPECT_EQ(report_hosts(), (std::vector<std::string>{
                                  "本地图片", "127.0.0.1:" + std::to_string(server_->port())}));
}

}  // namespace
}  // namespace picmove::engine
