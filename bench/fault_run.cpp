// picmove-cli move of a package whose pictures come from a server that misbehaves in every way at
// once (fault_server.h: resets, a byte a second, lying lengths, 1 GiB bodies, redirect loops,
// garbage, silence, 404 and HTML pages, beside good pictures), once under each failure policy.
// Prints for each the total, done and failed rows, the wall time and picmove-cli's peak memory,
// and checks that done + failed = total and that every failed row's address went as its policy
// says: fall=1 leaves it in the package, where a second listing finds it again; fall=2 empties
// it; fall=3 downloads it once more, then empties it.
//
// The options file sets low_speed_time=5 (default 30), so that a trickling or silent server is
// given up after 5 s and a run lasts well under a minute. The wall time must stay within what
// those limits allow: the rows that wait, five workers at a time, each try of each waiting the
// limit and 3 s more.
//
// Then a big run: a generated package of 85,500 short items, about 958,000 rows, from a local
// server that answers at once, one in 97 of the pictures on other hosts on a closed port. Prints
// the package's size and picmove-cli's peak resident memory beside its target, three times the
// package plus 100 MB, for the end of the run (the save, the report and the summary by host);
// checks the counts and that the report has a line for every row. It takes a few minutes and
// some 5 GB of disk for its pictures, which go when it ends.
//
// fault_run [ROWS_PER_BEHAVIOUR] [BIG_RUN_ITEMS]   (default 5: all five workers meet each
//                                                  behaviour at once; 85500; 0 leaves a part out)
// fault_run --measure PEAK_FILE ERROR_FILE PROGRAM [ARGUMENT...]   (the big run's launcher)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/text/encoding.h"
#include "child_process.h"
#include "fault_server.h"
#include "local_package.h"
#include "peak_memory.h"
#include "stopwatch.h"
#include "support/recording_server.h"
#include "support/test_pictures.h"

namespace {

namespace fs = std::filesystem;
using picmove::bench::ChildEnd;
using picmove::bench::ChildProcess;
using picmove::bench::FaultServer;
using picmove::bench::read_file;
using picmove::bench::write_file;

constexpr const char* kBehaviours[] = {
    "good",         "reset", "trickle", "long-length", "short-length", "huge",
    "huge-chunked", "loop",  "garbage", "silent",      "missing",      "page",
};
// The behaviours whose rows wait for the low-speed limit.
constexpr const char* kWaiting[] = {"trickle", "silent"};
constexpr int kWorkers = 5;
constexpr int kLowSpeedSeconds = 5;
constexpr int kMostMebibytes = 300;
constexpr auto kMostForARun = std::chrono::minutes(10);
// About 958,000 rows.
constexpr int kBigRunItems = 85500;
constexpr int kFailingEvery = 97;
constexpr auto kMostForTheBigRun = std::chrono::minutes(60);

struct Row {
    std::string behaviour;
    std::string target;   // /BEHAVIOUR/NAME
    std::string address;  // the server's, as the package holds it
};

struct Completion {
    int total = -1;
    int done = -1;
    int failed = -1;
};

// The figure after the caption in picmove-cli's completion lines.
int figure_after(const std::string& output, const std::string& caption) {
    const std::size_t at = output.find(caption);
    if (at == std::string::npos) {
        return -1;
    }
    return std::atoi(output.c_str() + at + caption.size());
}

Completion completion_of(const std::string& output) {
    return {figure_after(output, "下载总数： "), figure_after(output, "成功下载： "),
            figure_after(output, "下载失败： ")};
}

std::string package_text(const std::vector<Row>& rows) {
    std::string text = "title,description\r\n";
    for (const Row& row : rows) {
        text += "\"" + row.target + "\",\"<p><img src=\"\"" + row.address + "\"\"></p>\"\r\n";
    }
    return text;
}

// Each try of a row that waits ends within the limit and a little; the others end at once.
double most_seconds(int waiting_rows, int tries) {
    return ((waiting_rows + kWorkers - 1) / kWorkers + 1) * tries * (kLowSpeedSeconds + 3.0);
}

struct PolicyRun {
    bool held = true;
    std::map<std::string, int> requests;
};

PolicyRun run_policy(int policy, int rows_per_behaviour, const fs::path& root,
                     const std::map<std::string, int>& requests_under_2) {
    PolicyRun result;
    const auto fail = [&](const std::string& what) {
        result.held = false;
        std::cout << "  FAILED: " << what << "\n";
    };
    auto server = FaultServer::start();
    if (!server) {
        fail("no port for the server");
        return result;
    }
    std::vector<Row> rows;
    for (const char* behaviour : kBehaviours) {
        for (int i = 0; i < rows_per_behaviour; ++i) {
            const std::string target =
                std::string("/") + behaviour + "/" + std::to_string(i) + ".jpg";
            rows.push_back({behaviour, target, server->url(target)});
        }
    }
    const fs::path dir = root / ("fall" + std::to_string(policy));
    fs::create_directories(dir);
    const fs::path package = dir / "shop.csv";
    const fs::path options = dir / "options.ini";
    write_file(package, package_text(rows));
    write_file(options, "[DL_PIC]\r\nfall=" + std::to_string(policy) +
                            "\r\n[PR_INFO]\r\nbackups=" + picmove::base::utf8_to_gbk("假") +
                            "\r\n[SETTINGS]\r\nlow_speed_time=" + std::to_string(kLowSpeedSeconds) +
                            "\r\n");

    const auto start = picmove::bench::Clock::now();
    std::optional<ChildProcess> run = ChildProcess::start(
        {PICMOVE_CLI, "move", package.string(), "--options", options.string()}, dir / "out.txt");
    if (!run) {
        fail("cannot start picmove-cli");
        return result;
    }
    const ChildEnd end = run->wait(kMostForARun);
    const double seconds = picmove::bench::seconds_since(start);
    result.requests = server->requests();
    server.reset();

    const Completion counts = completion_of(read_file(dir / "out.txt"));
    const std::string saved = read_file(package);
    const std::string& log = run->error_text();
    const auto in_package = [&](const Row& row) {
        return saved.find(row.address + "\"\"") != std::string::npos;
    };
    const auto logged = [&](const std::string& line, const Row& row) {
        return log.find(line + picmove::base::gbk_to_utf8(row.address)) != std::string::npos;
    };
    std::set<std::string> listed_again;
    for (const std::string& listed : picmove::bench::listed_rows(package)) {
        listed_again.insert(listed.substr(1));
    }

    int tries = policy == 3 ? 3 : 2;
    int waiting = 0;
    for (const Row& row : rows) {
        waiting += std::count(std::begin(kWaiting), std::end(kWaiting), row.behaviour);
    }
    const double bound = most_seconds(waiting, tries);
    std::map<std::string, int> failed_by_behaviour;
    int failed = 0;
    for (const Row& row : rows) {
        const bool kept = in_package(row);
        const bool emptied = logged("原图下载结果为空 已经删除 ", row);
        const bool again = logged("原图下载结果为空 正在重新下载 ", row);
        if (policy == 1 ? kept : emptied) {
            ++failed;
            ++failed_by_behaviour[row.behaviour];
        }
        if (policy == 1 && kept != (listed_again.count(row.address) == 1)) {
            fail(row.target + ": kept in the package but not listed again, or the other way");
        }
        if (policy != 1 && (kept || listed_again.count(row.address) != 0)) {
            fail(row.target + ": still in the package");
        }
        if (again != (policy == 3 && emptied)) {
            fail(row.target + ": downloaded again where its policy says otherwise");
        }
        if (policy == 3 && emptied) {
            const auto before = requests_under_2.find(row.target);
            const int under_2 = before == requests_under_2.end() ? 0 : before->second;
            const auto now = result.requests.find(row.target);
            if (now == result.requests.end() || now->second <= under_2) {
                fail(row.target + ": not requested again before it was emptied");
            }
        }
    }

    std::cout << "fall=" << policy << ": total " << counts.total << ", done " << counts.done
              << ", failed " << counts.failed << "; wall time " << seconds << " s (bound " << bound
              << " s); picmove-cli peak memory " << end.peak_mebibytes << " MiB\n  failed rows:";
    for (const auto& [behaviour, count] : failed_by_behaviour) {
        std::cout << " " << behaviour << " " << count;
    }
    std::cout << "\n";
    if (!end.exited || end.exit_code != 0) {
        fail(end.hung ? "picmove-cli hung" : "picmove-cli did not save the package");
    }
    if (counts.total != static_cast<int>(rows.size())) {
        fail("the total is not the package's " + std::to_string(rows.size()) + " rows");
    }
    if (counts.done + counts.failed != counts.total) {
        fail("done + failed is not the total");
    }
    if (failed != counts.failed) {
        fail(std::to_string(failed) + " rows went as failed rows go under this policy");
    }
    if (seconds > bound) {
        fail("the wall time passes what the time limits allow");
    }
    if (end.peak_mebibytes >= kMostMebibytes) {
        fail("the peak memory reaches " + std::to_string(kMostMebibytes) + " MiB");
    }
    return result;
}

bool big_run(int items, const fs::path& root) {
    bool held = true;
    const auto fail = [&](const std::string& what) {
        held = false;
        std::cout << "  FAILED: " << what << "\n";
    };
    auto server = picmove::test::RecordingServer::start_http();
    picmove::test::ScriptedAnswer picture;
    picture.body = picmove::test::jpeg_picture(std::string(300, 'j'));
    server->set_default(picture);
    const fs::path dir = root / "big";
    fs::create_directories(dir);
    const fs::path package =
        picmove::bench::short_items_package(dir, items, server->url(""), kFailingEvery);
    const int rows = static_cast<int>(picmove::bench::listed_rows(package).size());
    const fs::path options = dir / "options.ini";
    write_file(options, "[DL_PIC]\r\nfall=1\r\n[PR_INFO]\r\nbackups=" +
                            picmove::base::utf8_to_gbk("假") + "\r\n");
    const double package_mebibytes = static_cast<double>(fs::file_size(package)) / 1024 / 1024;
    const double bound = 3 * package_mebibytes + 100e6 / 1024 / 1024;

    const fs::path peak_file = dir / "move.peak";
    const auto start = picmove::bench::Clock::now();
    std::optional<ChildProcess> run =
        ChildProcess::start({fs::read_symlink("/proc/self/exe").string(), "--measure",
                             peak_file.string(), (dir / "err.txt").string(), PICMOVE_CLI, "move",
                             package.string(), "--options", options.string()},
                            dir / "out.txt");
    if (!run) {
        fail("cannot start picmove-cli");
        return held;
    }
    const ChildEnd end = run->wait(kMostForTheBigRun);
    const double seconds = picmove::bench::seconds_since(start);
    const double peak = picmove::bench::measured_peak_mebibytes(peak_file);
    server.reset();

    const Completion counts = completion_of(read_file(dir / "out.txt"));
    const std::string report = read_file(dir / "shop_搬家报告.csv");
    std::size_t report_lines = 0;
    for (std::size_t at = report.find("\r\n"); at != std::string::npos;
         at = report.find("\r\n", at + 2)) {
        ++report_lines;
    }
    std::cout << "big run of " << items << " items, " << rows << " rows: total " << counts.total
              << ", done " << counts.done << ", failed " << counts.failed << "; wall time "
              << seconds << " s; package " << package_mebibytes << " MiB; picmove-cli peak memory "
              << peak << " MiB (bound " << bound << " MiB: 3 x package + 100 MB, "
              << (peak <= bound ? "met" : "NOT MET") << ")\n";
    if (!end.exited || end.exit_code != 0) {
        fail(end.hung ? "picmove-cli hung" : "picmove-cli did not save the package");
    }
    if (counts.total != rows || counts.failed == 0 || counts.done + counts.failed != rows) {
        fail("the counts are not the package's " + std::to_string(rows) + " rows, some failing");
    }
    if (report_lines != static_cast<std::size_t>(rows) + 1) {
        fail("the report has " + std::to_string(report_lines) + " lines");
    }
    // A picture for every row, and the Assistant's picture files: gigabytes to keep for nothing.
    fs::remove_all(dir);
    return held;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 5 && std::string_view(argv[1]) == "--measure") {
        if (std::freopen(argv[3], "w", stderr) == nullptr) {
            return 127;
        }
        return picmove::bench::run_measured({argv + 4, argv + argc}, argv[2]);
    }
    const int rows_per_behaviour = argc > 1 ? std::stoi(argv[1]) : kWorkers;
    const int big_run_items = argc > 2 ? std::stoi(argv[2]) : kBigRunItems;
    const fs::path root = fs::temp_directory_path() / "picmove_fault_run";
    fs::remove_all(root);
    fs::create_directories(root);

    bool held = true;
    std::map<std::string, int> requests_under_2;
    for (const int policy : {1, 2, 3}) {
        if (rows_per_behaviour == 0) {
            break;
        }
        PolicyRun run = run_policy(policy, rows_per_behaviour, root, requests_under_2);
        held = held && run.held;
        if (policy == 2) {
            requests_under_2 = std::move(run.requests);
        }
    }
    if (big_run_items > 0) {
        held = big_run(big_run_items, root) && held;
    }
    std::cout << "benchmark's own peak memory (the server): "
              << picmove::bench::peak_resident_mebibytes() << " MiB\n";
    if (held) {
        fs::remove_all(root);
    }
    return held ? 0 : 1;
}
