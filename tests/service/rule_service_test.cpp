#include "service/rule_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/text/path_text.h"
#include "net/network.h"
#include "rules/rule_fetch.h"
#include "rules/rule_list.h"
#include "service/raw_connection.h"
#include "support/system/file_kinds.h"
#include "support/system/open_file_limit.h"
#include "support/system/spawned_program.h"
#include "support/test_folder.h"

namespace picmove::service {
namespace {

TEST(RuleService, ServesTheRuleListAndThePages) {
    std::mutex guard;
    std::vector<std::string> requests;
    // The log callback runs on the service's worker threads, so it and the final check share
    // guard.
    RuleService service(default_service_content(), [&](std::string_view line) {
        std::lock_guard lock(guard);
        requests.emplace_back(line);
    });
    ASSERT_TRUE(service.start("127.0.0.1", 0));
    ASSERT_GT(service.port(), 0);
    EXPECT_EQ(service.base_address(),
              "http://127.0.0.1:" + std::to_string(service.port()) + "/move");

    httplib::Client client("127.0.0.1", service.port());
    client.set_connection_timeout(5);
    client.set_read_timeout(5);
    const auto rule_list = client.Get("/move/logo311.php?un=client-1");
    ASSERT_TRUE(rule_list);
    EXPECT_EQ(rule_list->status, 200);
    EXPECT_EQ(rules::rule_patterns(rules::split_rule_list(rule_list->body)),
              rules::default_rule_patterns());

    for (const auto& page : {"/move/news.html", "/move/help.html", "/move/guide.html"}) {
        const auto answer = client.Get(page);
        ASSERT_TRUE(answer) << page;
        EXPECT_EQ(answer->status, 200);
        EXPECT_NE(answer->body.find("<html"), std::string::npos);
        EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    }
    const auto missing = client.Get("/move/other.html");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);

    // The service is stopped before the lines are counted, since the last one may be written after
    // the client has its answer. Five are due: the rule list, three pages and the missing page.
    service.stop();
    std::lock_guard lock(guard);
    ASSERT_EQ(requests.size(), 5u);
    // Each request comes on a connection of its own, and a worker logs after it has answered, so
    // the lines may come in another order than the requests.
    EXPECT_THAT(requests, ::testing::Contains(
                              "127.0.0.1 \"GET /move/logo311.php?un=client-1 HTTP/1.1\" 200"));
}

TEST(RuleService, RuleFileAndPagesFolderReplaceTheBuiltInOnes) {
    const test::TestFolder dir;
    std::ofstream(dir / "news.html") << "<html>今日新闻</html>";
    std::ofstream(dir / "rules.txt") << "# one rule\nsrc=(\"http[^\"]+)\n";

    ServiceContent content = default_service_content();
    // The folder holds only news.html, so that page is replaced while help.html keeps its built-in
    // text; both are checked below.
    load_pages(content, dir.path());
    const auto list = rule_list_from_file(dir / "rules.txt", config::kImageSpaceHost);
    ASSERT_TRUE(list);
    EXPECT_EQ(rules::rule_patterns(rules::split_rule_list(*list)),
              std::vector<std::string>{"src=(\"http[^\"]+)"});
    // A file that cannot be read gives an empty result, which differs from a file that merely
    // holds no rule.
    EXPECT_FALSE(rule_list_from_file(dir / "missing.txt", config::kImageSpaceHost));
    content.rule_list = *list;

    RuleService service(std::move(content));
    ASSERT_TRUE(service.start("127.0.0.1", 0));
    httplib::Client client("127.0.0.1", service.port());
    client.set_read_timeout(5);
    EXPECT_EQ(client.Get("/move/news.html")->body, "<html>今日新闻</html>");
    EXPECT_NE(client.Get("/move/help.html")->body.find("使用帮助"), std::string::npos);
    EXPECT_EQ(client.Get("/move/logo311.php?un=x")->body, *list);
}

// A client that sends nothing, or trickles its request a byte at a time, holds a worker only
// until the read limit, however closely it spaces its bytes; everyone else is answered.
TEST(RuleService, LetsSilentAndTricklingClientsGoAtTheReadLimit) {
    using namespace std::chrono_literals;
    // The keep-alive limit of 60 s lies far above the 10 s waited below, so a close seen in that
    // time comes from the 1 s read limit and not from idling.
    RuleService service(default_service_content(), {},
                        ServiceLimits{.read_limit = 1s, .keep_alive_limit = 60s});
    ASSERT_TRUE(service.start("127.0.0.1", 0));
    test::RawConnection silent(service.port());
    test::RawConnection trickling(service.port());
    ASSERT_TRUE(silent.connected());
    ASSERT_TRUE(trickling.connected());

    // A byte every 100 ms, far inside the read limit, of a header that never ends.
    const std::string request =
        "GET /move/logo311.php?un=slow HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " +
        std::string(100, 'a');
    bool trickling_let_go = false;
    std::thread trickle([&] {
        // The request is 165 bytes long, so at 100 ms each it would take about 16.5 s to send. A
        // limit that started again with each byte would let the loop run to its end with
        // trickling_let_go still false.
        for (std::size_t at = 0; at < request.size() && !trickling_let_go; ++at) {
            trickling.send(request.substr(at, 1));
            // This wait is both the pause between two bytes and the look for a close.
            trickling_let_go = trickling.closed_within(100ms);
        }
    });

    httplib::Client client("127.0.0.1", service.port());
    client.set_read_timeout(5);
    // Asked while the other two connections are open, so it also shows that they do not use up the
    // workers.
    const auto answer = client.Get("/move/logo311.php?un=quick");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(rules::rule_patterns(rules::split_rule_list(answer->body)),
              rules::default_rule_patterns());

    EXPECT_TRUE(silent.closed_within(10s));
    // The silent client is let go without any answer, not even an error page.
    EXPECT_EQ(silent.received(), "");
    // The flag is a plain bool written by the thread, so it may be read only after the join.
    trickle.join();
    EXPECT_TRUE(trickling_let_go);
}

// A connection the service waits on costs it no thread: far more silent clients than it has
// threads, each well within the read limit, leave it answering everyone else, and stay open.
TEST(RuleService, AnswersBesideManySilentConnections) {
    using namespace std::chrono_literals;
    RuleService service(default_service_content(), {},
                        ServiceLimits{.read_limit = 3600s, .keep_alive_limit = 3600s});
    ASSERT_TRUE(service.start("127.0.0.1", 0));
    std::vector<std::unique_ptr<test::RawConnection>> silent;
    for (int i = 0; i < 200; ++i) {
        silent.push_back(std::make_unique<test::RawConnection>(service.port()));
        ASSERT_TRUE(silent.back()->connected());
    }

    for (int i = 0; i < 3; ++i) {
        httplib::Client client("127.0.0.1", service.port());
        client.set_read_timeout(10);
        const auto answer = client.Get("/move/logo311.php?un=beside-silent");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(rules::rule_patterns(rules::split_rule_list(answer->body)),
                  rules::default_rule_patterns());
    }
    for (const auto& connection : silent) {
        EXPECT_FALSE(connection->closed_within(0ms));
    }
}

// Past its connection limit the service leaves a client waiting for a place, and serves it once
// a place is free, instead of taking more sockets than it was allowed.
TEST(RuleService, HoldsNoMoreConnectionsThanItsLimit) {
    using namespace std::chrono_literals;
    RuleService service(
        default_service_content(), {},
        ServiceLimits{.read_limit = 3600s, .keep_alive_limit = 3600s, .connections = 2});
    ASSERT_TRUE(service.start("127.0.0.1", 0));
    auto first = std::make_unique<test::RawConnection>(service.port());
    test::RawConnection second(service.port());
    test::RawConnection third(service.port());
    ASSERT_TRUE(first->connected());
    ASSERT_TRUE(
        third.send("GET /move/news.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));

    EXPECT_FALSE(third.closed_within(500ms));
    EXPECT_EQ(third.received(), "");
    first.reset();
    EXPECT_TRUE(third.closed_within(10s));
    EXPECT_THAT(third.received(), ::testing::StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_FALSE(second.closed_within(0ms));
}

// Every open connection is an open file: the service takes all the open files the system allows
// the process, not the customary 1024.
TEST(RuleService, RaisesTheOpenFileLimitToTheHardLimit) {
    const std::optional<test::OpenFileLimit> limit = test::open_file_limit();
    if (!limit) {
        GTEST_SKIP() << test::kNoOpenFileLimit;
    }
    if (limit->most < 128) {
        GTEST_SKIP() << "the hard limit on open files is too low to lower";
    }
    ASSERT_TRUE(test::lower_open_file_limit(std::min<std::uint64_t>(limit->most / 2, 512)));

    RuleService service(default_service_content());
    ASSERT_TRUE(service.start("127.0.0.1", 0));
    const std::optional<test::OpenFileLimit> raised = test::open_file_limit();
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->current, limit->most);
}

TEST(RuleFetch, TakesTheListFromTheService) {
    RuleService service(default_service_content());
    ASSERT_TRUE(service.start("127.0.0.1", 0));
    net::Network network({});
    // Joins both halves: base_address already ends in /move, and the fetcher adds the script name
    // and the query.
    const rules::FetchedRules fetched =
        rules::fetch_rule_list(network, service.base_address(), "c0ffee");
    EXPECT_EQ(rules::rule_patterns(fetched.entries), rules::default_rule_patterns());
    EXPECT_TRUE(fetched.error.empty());
}

TEST(RuleService, PortInUseIsReported) {
    RuleService first(default_service_content());
    ASSERT_TRUE(first.start("127.0.0.1", 0));
    RuleService second(default_service_content());
    // first is still alive here and holds its port, so the second bind has to fail.
    EXPECT_FALSE(second.start("127.0.0.1", first.port()));
}

// The service program's exit code, its standard error in err; a service that starts after all is
// ended, so that the test cannot hang.
std::optional<int> run_service(const std::vector<std::string>& arguments,
                               const std::filesystem::path& err) {
    std::vector<std::string> command = {PICMOVE_SERVICE, "--listen", "127.0.0.1:0"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::filesystem::path out = err;
    out += ".out";
    return test::run_program(std::move(command), out, err, {}, std::chrono::seconds(20));
}

// The service is offered to several machines: a rule file it cannot serve must stop it at once,
// not leave it serving an empty list or reading without end.
TEST(RuleServiceProgram, RefusesARuleFileItCannotServe) {
    const test::TestFolder dir;
    std::filesystem::create_directory(dir / "rules");
    std::ofstream(dir / "large.txt") << "# " << std::string(kMostServedFileBytes, 'x') << "\n";
    struct Case {
        std::filesystem::path rules;
        std::string reason;
    };
    const Case cases[] = {
        {dir / "rules", "是文件夹，不是文件"},
        {test::device_file(), "不是普通文件"},
        {dir / "large.txt", "文件大于 1048576 字节"},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.rules);
        const std::filesystem::path err = dir / "err.txt";
        const std::string rules = base::utf8_of(refused.rules);
        EXPECT_EQ(run_service({"--rules", rules}, err), 1);
        std::ostringstream message;
        message << std::ifstream(err).rdbuf();
        EXPECT_EQ(message.str(),
                  "picmove-service: 无法读取规则文件：" + rules + "（" + refused.reason + "）\n");
    }
}

TEST(RuleServiceProgram, RefusesLimitsOutOfRange) {
    const test::TestFolder dir;
    struct Case {
        std::string option;
        std::string value;
        std::string message;
    };
    const Case cases[] = {
        {"--workers", "0", "--workers 应为 1 到 64 之间的整数（个）"},
        {"--workers", "65", "--workers 应为 1 到 64 之间的整数（个）"},
        {"--connections", "0", "--connections 应为 1 到 1000000 之间的整数（个）"},
        {"--connections", "1000001", "--connections 应为 1 到 1000000 之间的整数（个）"},
        {"--connections", "ten", "--connections 应为 1 到 1000000 之间的整数（个）"},
    };
    for (const Case& refused : cases) {
        SCOPED_TRACE(refused.option + " " + refused.value);
        const std::filesystem::path err = dir / "err.txt";
        EXPECT_EQ(run_service({refused.option, refused.value}, err), 1);
        std::ostringstream message;
        message << std::ifstream(err).rdbuf();
        EXPECT_EQ(message.str(), "picmove-service: " + refused.message + "\n");
    }
}

}  // namespace
}  // namespace picmove::service
