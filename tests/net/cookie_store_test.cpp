// The per-user cookie store: round trips through the jar file, and which requests read and
// write it.

#include "net/cookie_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "base/text/path_text.h"
#include "net/com_request.h"
#include "net/curl_share.h"
#include "net/direct_request.h"
#include "net/network.h"
#include "net/stored_cookie.h"
#include "net/timed_request.h"
#include "net_test_helpers.h"
#include "support/recording_server.h"
#include "support/system/child_part.h"
#include "support/system/file_kinds.h"
#include "support/system/file_size_limit.h"
#include "support/wait_until.h"

namespace picmove::net {
namespace {

using testing::answer;
using testing::with_jar;

// Reads in binary mode so the text is byte for byte what is on disk. A file that cannot be opened
// gives an empty string.
std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The items of a cookie text in byte order, where the order of cookies with paths of the same
// length is not fixed.
std::string sorted_items(const std::string& cookie_text) {
    // Splits at ";" and drops the spaces in front of each item, so "b=2; a=1" becomes "a=1; b=2".
    // An empty text stays empty.
    std::vector<std::string> items;
    std::stringstream in(cookie_text);
    for (std::string item; std::getline(in, item, ';');) {
        items.push_back(item.substr(item.find_first_not_of(' ')));
    }
    std::sort(items.begin(), items.end());
    std::string joined;
    for (const auto& item : items) {
        joined += (joined.empty() ? "" : "; ") + item;
    }
    return joined;
}

TEST(CookieStore, RoundTripThroughTheJarFile) {
    test::TestFolder dir;
    {
        Network network(with_jar(dir));
        CookieStore& store = network.cookie_store();
        ASSERT_TRUE(store.file_ok());
        const std::string shop = "https://shop.example.com/";
        EXPECT_TRUE(store.add_cookie(shop, "sid=S1; Path=/; HttpOnly; Max-Age=3600"));
        EXPECT_TRUE(store.add_cookie(shop, "deep=D; Path=/a; Max-Age=3600"));
        EXPECT_TRUE(store.add_cookie(shop, "wide=W; Domain=.example.com; Max-Age=3600"));
        EXPECT_TRUE(store.add_cookie(shop, "safe=1; Secure; Max-Age=3600"));
        EXPECT_TRUE(store.add_cookie(shop, "old=1; Expires=Thu, 01 Jan 2004 00:00:00 GMT"));
        EXPECT_TRUE(store.add_cookie(shop, "gone=1; Max-Age=3600"));
        EXPECT_TRUE(store.add_cookie(shop, "gone=1; Max-Age=0"));
        EXPECT_TRUE(store.add_cookie("http://shop.example.com/dir/page", "here=H; Max-Age=3600"));
        EXPECT_TRUE(store.add_cookie(shop, "session=1"));
        EXPECT_FALSE(store.add_cookie(shop, "foreign=1; Domain=other.example.org"));
        EXPECT_FALSE(store.add_cookie(shop, "no value pair"));
        EXPECT_EQ(sorted_items(store.stored_cookies("shop.example.com/")),
                  "session=1; sid=S1; wide=W");
    }
    if (const auto mode = test::permission_bits(dir.path() / "cookies.txt")) {
        EXPECT_EQ(*mode, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_NE(file_text(dir.path() / "cookies.txt").find("#HttpOnly_shop.example.com\t"),
              std::string::npos);

    Network reopened(with_jar(dir));
    struct Case {
        std::string address, expected;
    };
    const std::vector<Case> cases = {
        // HttpOnly cookies come back too; a cookie without expiry ended with its process.
        {"shop.example.com/", "sid=S1; wide=W"},
        {"shop.example.com/a/b.jpg", "deep=D; sid=S1; wide=W"},
        {"shop.example.com/a", "deep=D; sid=S1; wide=W"},
        {"shop.example.com/ab", "sid=S1; wide=W"},
        {"https://shop.example.com/", "safe=1; sid=S1; wide=W"},
        {"http://shop.example.com/dir/other", "here=H; sid=S1; wide=W"},
        {"img.example.com/x", "wide=W"},
        {"example.com/", "wide=W"},
        {"shop.example.org/", ""},
        {"nothing.example.net/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sorted_items(reopened.cookie_store().stored_cookies(c.address)), c.expected)
            << c.address;
    }
    // A process that goes on with another's session takes its cookies without expiry too.
    NetworkSettings continuing = with_jar(dir);
    continuing.session_cookies_from_jar = true;
    Network continued(continuing);
    EXPECT_EQ(sorted_items(continued.cookie_store().stored_cookies("shop.example.com/")),
              "session=1; sid=S1; wide=W");
}

TEST(CookieStore, StoresReceivedCookiesForTheHost) {
    test::TestFolder dir;
    Network network(with_jar(dir));
    network.cookie_store().store_received_cookies(
        "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2; HttpOnly\r\n\r\n",
        "pic.example.com");
    // The header name is matched with its case, so c=3 from the lower-case line is not stored.
    network.cookie_store().store_received_cookies("HTTP/1.1 200 OK\r\nset-cookie: c=3\r\n\r\n",
                                                  "pic.example.com");
    EXPECT_EQ(sorted_items(network.cookie_store().stored_cookies("pic.example.com/x")), "a=1; b=2");
}

// A jar that cannot be made at the place the settings give: the cookies of this process still
// reach the requests and come back from their answers, the store says that none of them is kept,
// and what stands in the way is left as it was.
TEST(CookieStore, AJarThatCannotBeMadeKeepsTheCookiesInMemoryOnly) {
    auto server = test::RecordingServer::start_http();
    test::ScriptedAnswer sets = answer("ok");
    sets.headers = {{"Set-Cookie", "new=N; Path=/; Max-Age=3600"}};
    server->set_default(sets);
    for (const bool folder_in_the_way : {false, true}) {
        SCOPED_TRACE(folder_in_the_way ? "a folder where the jar should be"
                                       : "a file where its folder should be");
        test::TestFolder dir;
        const std::filesystem::path in_the_way = dir / (folder_in_the_way ? "cookies.txt" : "data");
        if (folder_in_the_way) {
            std::filesystem::create_directory(in_the_way);
        } else {
            std::ofstream(in_the_way, std::ios::binary) << "not a folder";
        }
        const auto mode = std::filesystem::status(in_the_way).permissions();
        NetworkSettings settings;
        settings.cookie_jar = folder_in_the_way ? in_the_way : in_the_way / "cookies.txt";
        const std::size_t asked_before = server->requests().size();
        {
            Network network(settings);
            CookieStore& store = network.cookie_store();
            const Result<> state = store.file_ok();
            ASSERT_FALSE(state);
            EXPECT_NE(state.reason().find(folder_in_the_way ? "该位置不是普通文件" : "不是文件夹"),
                      std::string::npos)
                << state.reason();
            ASSERT_TRUE(store.add_cookie(server->url("/"), "kept=K; Path=/; Max-Age=3600"));
            DirectRequestArgs args;
            args.address = server->url("/page");
            direct_request(network, args);
            EXPECT_EQ(sorted_items(store.stored_cookies(server->url("/"))), "kept=K; new=N");
            EXPECT_FALSE(store.save());
        }
        const auto requests = server->requests();
        ASSERT_EQ(requests.size(), asked_before + 1);
        EXPECT_NE(requests.back().head.find("\r\nCookie: kept=K\r\n"), std::string::npos);
        EXPECT_EQ(std::filesystem::status(in_the_way).permissions(), mode);
        if (folder_in_the_way) {
            EXPECT_TRUE(std::filesystem::is_empty(in_the_way));
        } else {
            EXPECT_EQ(file_text(in_the_way), "not a folder");
        }
    }
}

// A jar that stands but cannot be written: its cookies still come back, the store says why it
// keeps new ones in memory only, and the jar keeps its bytes and mode. No permission stops root,
// so root gets a jar of another user's instead, and everyone else the jar's folder or the jar
// itself made read-only.
TEST(CookieStore, AJarThatCannotBeWrittenIsReadAndLeftAsItIs) {
    namespace fs = std::filesystem;
    const bool root = test::running_as_root();
    struct Case {
        const char* name;
        bool for_root;
        std::function<void(const fs::path& jar)> restrict;
        const char* reason;
        test::CaseNeeds needs = {};
    };
    const Case cases[] = {
        {"a folder that takes no new files",
         false,
         [](const fs::path& jar) {
             fs::permissions(jar.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
         },
         "不能写入",
         {.permission_bits = true}},
        {"a read-only jar", false,
         [](const fs::path& jar) { fs::permissions(jar, fs::perms::owner_read); }, "文件不能写入"},
        {"a jar of another user", true,
         [](const fs::path& jar) { test::give_to_another_user(jar); }, "属于别的用户"},
    };
    for (const Case& c : cases) {
        if (c.for_root != root || test::case_cannot_hold(c.name, c.needs)) {
            continue;
        }
        SCOPED_TRACE(c.name);
        test::TestFolder dir;
        const fs::path jar = dir / "data" / "cookies.txt";
        // The folder takes files again before the test's folder goes, whatever the outcome.
        struct Reopened {
            fs::path folder;
            ~Reopened() {
                std::error_code ignored;
                fs::permissions(folder, fs::perms::owner_all, ignored);
            }
        } reopened{jar.parent_path()};
        NetworkSettings settings;
        settings.cookie_jar = jar;
        {
            Network first(settings);
            ASSERT_TRUE(first.cookie_store().file_ok());
            ASSERT_TRUE(first.cookie_store().add_cookie("https://shop.example.com/",
                                                        "sid=S1; Path=/; Max-Age=3600"));
        }
        c.restrict(jar);
        const std::string bytes = file_text(jar);
        const fs::perms mode = fs::status(jar).permissions();
        {
            Network network(settings);
            CookieStore& store = network.cookie_store();
            const Result<> state = store.file_ok();
            ASSERT_FALSE(state);
            EXPECT_NE(state.reason().find(c.reason), std::string::npos) << state.reason();
            EXPECT_EQ(store.stored_cookies("shop.example.com/"), "sid=S1");
            ASSERT_TRUE(store.add_cookie("https://shop.example.com/", "new=N; Max-Age=3600"));
            EXPECT_EQ(sorted_items(store.stored_cookies("shop.example.com/")), "new=N; sid=S1");
            EXPECT_FALSE(store.save());
        }
        EXPECT_EQ(file_text(jar), bytes);
        EXPECT_EQ(fs::status(jar).permissions(), mode);
        EXPECT_EQ(std::distance(fs::directory_iterator(jar.parent_path()), {}), 1);
    }
}

// A write of the jar that cannot finish, for a full disk, leaves the jar as it was; a jar that is
// a symbolic link stays one, and the file it names takes the cookies, for the user alone.
TEST(CookieStore, AJarWriteKeepsTheJarWholeAndALinkALink) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        bool link, full_disk;
    };
    const Case cases[] = {
        {"a full disk", false, true},
        {"through a link", true, false},
        {"through a link, a full disk", true, true},
    };
    const std::string shop = "https://shop.example.com/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (test::case_cannot_hold(c.name, {.link = c.link, .full_disk = c.full_disk})) {
            continue;
        }
        test::TestFolder dir;
        const fs::path real = dir / "cookies.txt";
        NetworkSettings settings;
        settings.cookie_jar = real;
        if (c.link) {
            { Network first(settings); }
            settings.cookie_jar = dir / "link.txt";
            test::make_symlink("cookies.txt", settings.cookie_jar);
        }
        Network network(settings);
        CookieStore& store = network.cookie_store();
        ASSERT_TRUE(store.add_cookie(shop, "kept=" + std::string(3000, 'k') + "; Max-Age=3600"));
        const std::string before = file_text(real);
        ASSERT_NE(before.find(std::string(3000, 'k')), std::string::npos);
        {
            std::optional<test::FileSizeLimit> full;
            if (c.full_disk) {
                full.emplace(before.size() + 100);
            }
            ASSERT_TRUE(store.add_cookie(shop, "new=" + std::string(3000, 'n') + "; Max-Age=3600"));
            EXPECT_EQ(store.save().ok(), !c.full_disk);
        }
        EXPECT_EQ(file_text(real) == before, c.full_disk);
        EXPECT_EQ(file_text(real).find(std::string(3000, 'n')) != std::string::npos, !c.full_disk);
        EXPECT_EQ(test::is_link(settings.cookie_jar), c.link);
        if (const auto bits = test::permission_bits(real)) {
            EXPECT_EQ(*bits, fs::perms::owner_read | fs::perms::owner_write);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), c.link ? 2 : 1);
    }
}

// Writes the jar named first over and over, a long cookie and a short one in turn, the file named
// second saying it has begun, until it is killed: far more writes than the longest wait takes.
PICMOVE_CHILD_PART(write_jar_in_turns) {
    CurlShare share;
    CookieStore store(share, base::utf8_path(arguments.at(0)));
    std::ofstream(base::utf8_path(arguments.at(1))) << "writing";
    const std::string long_value(100000, 'x');
    for (int round = 0; round < 100000; ++round) {
        static_cast<void>(store.add_cookie("https://shop.example.com/",
                                           "changing=" + (round % 2 == 0 ? long_value : "short") +
                                               "; Expires=Fri, 01 Jan 2100 00:00:00 GMT"));
    }
    return 0;
}

// A process killed at any moment while it writes the jar leaves a jar that reads whole: every
// cookie it had before, and the changing one in one of its forms.
TEST(CookieStore, AKilledJarWriteLeavesAWholeJar) {
    test::TestFolder dir;
    const std::filesystem::path jar = dir / "cookies.txt";
    const std::string shop = "https://shop.example.com/";
    const std::string later = "; Expires=Fri, 01 Jan 2100 00:00:00 GMT";
    {
        CurlShare share;
        CookieStore store(share, jar);
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(store.add_cookie(shop, "kept" + std::to_string(i) + "=K" + later));
        }
    }
    const std::string long_value(100000, 'x');
    const test::TestFolder scratch;
    std::mt19937 random(11);
    for (int kill = 0; kill < 10; ++kill) {
        const std::filesystem::path begun = scratch / ("begun-" + std::to_string(kill));
        std::optional<test::SpawnedProgram> child =
            test::start_child_part("write_jar_in_turns", {base::utf8_of(jar), base::utf8_of(begun)},
                                   scratch / "out", scratch / "err");
        ASSERT_TRUE(child.has_value());
        ASSERT_TRUE(test::wait_until([&] { return std::filesystem::exists(begun); }));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ASSERT_TRUE(child->end(test::Ending::kill));
        ASSERT_EQ(child->wait(), test::kEndedByKill);
        CurlShare share;
        CookieStore store(share, jar);
        const std::string cookies = store.stored_cookies(shop);
        for (int i = 0; i < 50; ++i) {
            EXPECT_NE(cookies.find("kept" + std::to_string(i) + "=K"), std::string::npos)
                << kill << ": " << i;
        }
        const std::string text = file_text(jar);
        EXPECT_TRUE(text.ends_with('\n')) << kill;
        const auto changing = text.find("\tchanging\t");
        if (changing != std::string::npos) {
            const std::string value =
                text.substr(changing + 10, text.find('\n', changing) - changing - 10);
            EXPECT_TRUE(value == long_value || value == "short") << kill << ": " << value.size();
        }
    }
}

// One request against a server whose answer sets "new=N"; the store holds "kept=K" for the
// server's host before it.
struct StoreCase {
    std::string name;
    std::function<void(Network&, const std::string& url)> send;
    std::string expected_cookie_line;  // empty: no Cookie line
    // Whether new=N is in the jar once the request's Network is gone.
    bool stores_answer;
};

// Without a cookie text a direct or timed request reads the store and writes the answer back.
// Giving a text, even an empty one, switches off both directions. The timed request's
// store_cookies flag turns them on again next to the text. The com request does neither.
TEST(CookieStore, WhichRequestsReadAndWriteIt) {
    const std::vector<StoreCase> cases = {
        {"direct without cookie text",
         [](Network& n, const std::string& url) {
             DirectRequestArgs args;
             args.address = url;
             direct_request(n, args);
         },
         "Cookie: kept=K", true},
        {"direct with an empty cookie text",
         [](Network& n, const std::string& url) {
             DirectRequestArgs args;
             args.address = url;
             // An empty text is not the same as no text: it sends no Cookie line at all and keeps
             // the store out of the request.
             args.cookie_text = "";
             direct_request(n, args);
         },
         "", false},
        {"direct with a cookie text",
         [](Network& n, const std::string& url) {
             DirectRequestArgs args;
             args.address = url;
             args.cookie_text = "mine=M";
             direct_request(n, args);
         },
         "Cookie: mine=M", false},
        {"timed without cookie text",
         [](Network& n, const std::string& url) {
             TimedRequestArgs args;
             args.address = url;
             timed_request(n, args);
         },
         "Cookie: kept=K", true},
        {"timed with a cookie text",
         [](Network& n, const std::string& url) {
             TimedRequestArgs args;
             args.address = url;
             args.cookie_text = "mine=M";
             timed_request(n, args);
         },
         "Cookie: mine=M", false},
        {"timed with a cookie text and store cookies",
         [](Network& n, const std::string& url) {
             TimedRequestArgs args;
             args.address = url;
             args.cookie_text = "mine=M";
             // The store's cookies come first in the line and the caller's text follows.
             args.store_cookies = true;
             timed_request(n, args);
         },
         "Cookie: kept=K; mine=M", true},
        {"com path",
         [](Network& n, const std::string& url) {
             ComRequestArgs args;
             args.address = url;
             com_request(n, args);
         },
         "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own server and its own jar, so exactly one request is recorded and no
        // cookie carries over from the case before.
        auto server = test::RecordingServer::start_http();
        test::ScriptedAnswer sets = answer("ok");
        sets.headers = {{"Set-Cookie", "new=N; Path=/; Max-Age=3600"}};
        server->set_default(sets);
        test::TestFolder dir;
        {
            // The block ends this Network before the jar is read again below, so the check covers
            // the file and not the memory.
            Network network(with_jar(dir));
            ASSERT_TRUE(network.cookie_store().add_cookie(server->url("/"),
                                                          "kept=K; Path=/; Max-Age=3600"));
            c.send(network, server->url("/page"));
        }
        const auto requests = server->requests();
        ASSERT_EQ(requests.size(), 1u);
        const std::size_t at = requests[0].head.find("\r\nCookie: ");
        // Cuts out the line between two CRLFs: at + 2 skips the first, and the length is the
        // distance to the next one. In "GET /page HTTP/1.1\r\nCookie: kept=K\r\n" at is 18 and the
        // next CRLF stands at 34, which leaves 34 - 18 - 2 = 14 characters, "Cookie: kept=K".
        const std::string line =
            at == std::string::npos
                ? std::string()
                : requests[0].head.substr(at + 2, requests[0].head.find("\r\n", at + 2) - at - 2);
        EXPECT_EQ(line, c.expected_cookie_line);
        // What the next process finds in the jar.
        Network next(with_jar(dir));
        // kept=K must survive in every case, including those where the request ignored the store.
        EXPECT_EQ(sorted_items(next.cookie_store().stored_cookies(server->url("/"))),
                  c.stores_answer ? "kept=K; new=N" : "kept=K");
    }
}

// Five threads make ten requests each through one Network. Each answer sets a cookie with a name
// of its own, so any lost write shows up as a missing name.
TEST(CookieStore, SeveralThreadsStoreIntoOneJar) {
    auto server = test::RecordingServer::start_http();
    for (int t = 0; t < 5; ++t) {
        for (int i = 0; i < 10; ++i) {
            // The name serves as both path and cookie name, t0i0 to t4i9. All answers are scripted
            // before the first thread starts.
            const std::string name = "t" + std::to_string(t) + "i" + std::to_string(i);
            test::ScriptedAnswer sets = answer("ok");
            sets.headers = {{"Set-Cookie", name + "=v; Path=/; Max-Age=3600"}};
            server->script("/" + name, {sets});
        }
    }
    test::TestFolder dir;
    {
        Network network(with_jar(dir));
        // The threads are joined when this vector is destroyed. It is declared after the network
        // and so goes first, which means no thread still uses the network when it closes.
        std::vector<std::jthread> workers;
        for (int t = 0; t < 5; ++t) {
            // t is captured by value because the loop goes on changing it while the threads run;
            // the network and the server are shared by reference.
            workers.emplace_back([&, t] {
                for (int i = 0; i < 10; ++i) {
                    DirectRequestArgs args;
                    args.address = server->url("/t" + std::to_string(t) + "i" + std::to_string(i));
                    direct_request(network, args);
                }
            });
        }
    }
    Network next(with_jar(dir));
    const std::string stored = next.cookie_store().stored_cookies(server->url("/"));
    // Each stored item, such as "t0i0=v", has exactly one "=", so the count equals the number of
    // cookies.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '='), 50);
}

}  // namespace
}  // namespace picmove::net
