// picmove-cli move of a generated package with about 2000 pictures of 60 KB each from a local
// server that waits before every answer, beside curl (--parallel --parallel-max 5) and wget2
// (--max-threads=5) fetching the same addresses from the same server; once with 20 ms added to
// every answer, once with none. Each figure is the better of two runs. Prints picmove-cli's peak
// resident memory beside its bound: three times the package size, plus a picture's size for each
// worker, plus 50 MB.
//
// move_bench [PICTURES] [MS_PER_ANSWER]   (default 2000 pictures, 20 ms and then 0 ms)
// move_bench --measure PEAK_FILE PROGRAM [ARGUMENT...]   (the launcher of run_measured)

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "local_package.h"
#include "peak_memory.h"
#include "support/package_generator.h"
#include "support/recording_server.h"
#include "support/test_pictures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using picmove::bench::listed_rows;
using picmove::bench::read_file;
using picmove::bench::write_file;
using picmove::testing::served_locally;

constexpr int kWorkers = 5;
constexpr std::size_t kPictureBytes = 60 * 1024;
constexpr double kMebibyte = 1024.0 * 1024.0;

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

struct Package {
    fs::path path;
    std::string text;               // as generated, with the local server's addresses
    std::vector<std::string> urls;  // the addresses of the rows that are fetched
    int local_rows = 0;             // rows of the Assistant's own .tbi files
};

Package generated_with(const fs::path& dir, int items,
                       const picmove::test::RecordingServer& server) {
    const auto generated =
        picmove::testing::generate_package(dir, "shop", {.items = items, .seed = 7});
    Package package;
    package.path = generated.package;
    package.text = served_locally(read_file(generated.package), server.url(""));
    write_file(package.path, package.text);
    for (const std::string& row : listed_rows(package.path)) {
        if (row[0] == '#') {
            ++package.local_rows;
        } else {
            package.urls.push_back(row.substr(1));
        }
    }
    return package;
}

// The generated package whose count of fetched pictures is nearest to the wish: a first package
// tells the pictures per item, then single items are added from just below the estimate.
Package make_package(const fs::path& dir, int pictures,
                     const picmove::test::RecordingServer& server) {
    const int first_items = std::max(1, pictures / 10);
    const Package first = generated_with(dir, first_items, server);
    const double per_item = std::max(1.0, static_cast<double>(first.urls.size()) / first_items);
    Package best;
    int best_distance = -1;
    const int from = std::max(1, static_cast<int>(pictures / per_item) - 3);
    for (int items = from; items < from + 50; ++items) {
        Package candidate = generated_with(dir, items, server);
        const int distance = std::abs(static_cast<int>(candidate.urls.size()) - pictures);
        const bool beyond = static_cast<int>(candidate.urls.size()) > pictures;
        if (best_distance < 0 || distance < best_distance) {
            best = std::move(candidate);
            best_distance = distance;
        }
        if (beyond) {
            break;
        }
    }
    write_file(best.path, best.text);
    return best;
}

double timed(const std::string& command) {
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (status != 0) {
        std::cerr << "failed (" << status << "): " << command << "\n";
    }
    return seconds;
}

// The better of two runs; prepare puts the files back before each.
template <class Prepare>
double best_of_two(const std::string& command, Prepare prepare) {
    double best = 0;
    for (int run = 0; run < 2; ++run) {
        prepare();
        const double seconds = timed(command);
        best = run == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

struct Move {
    double seconds = 0;
    double peak_mebibytes = 0;
};

// picmove-cli as a child of its own, whose peak memory the kernel reports when it is collected;
// the better time and the higher peak of two runs.
template <class Prepare>
Move best_move_of_two(const std::vector<std::string>& command, const fs::path& dir,
                      Prepare prepare) {
    Move best;
    for (int run = 0; run < 2; ++run) {
        prepare();
        const auto start = Clock::now();
        const fs::path peak_file = dir / "move.peak";
        std::vector<std::string> measured = {fs::read_symlink("/proc/self/exe").string(),
                                             "--measure", peak_file.string()};
        measured.insert(measured.end(), command.begin(), command.end());
        auto child = picmove::bench::ChildProcess::start(measured, dir / "move.out");
        if (!child) {
            std::cerr << "picmove-cli could not be started\n";
            continue;
        }
        const picmove::bench::ChildEnd end = child->wait(std::chrono::hours(1));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!end.exited || end.exit_code != 0) {
            std::cerr << "picmove-cli move failed: " << child->error_text() << "\n";
        }
        best.seconds = run == 0 ? seconds : std::min(best.seconds, seconds);
        best.peak_mebibytes =
            std::max(best.peak_mebibytes, picmove::bench::measured_peak_mebibytes(peak_file));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::string_view(argv[1]) == "--measure") {
        return picmove::bench::run_measured({argv + 3, argv + argc}, argv[2]);
    }
    const int pictures = argc > 1 ? std::stoi(argv[1]) : 2000;
    const std::vector<int> delays =
        argc > 2 ? std::vector<int>{std::stoi(argv[2])} : std::vector<int>{20, 0};
    const fs::path dir = fs::temp_directory_path() / "picmove_move_bench";
    fs::remove_all(dir);
    fs::create_directories(dir);

    auto server = picmove::test::RecordingServer::start_http();
    const Package package = make_package(dir, pictures, *server);
    const fs::path options = dir / "options.ini";
    write_file(options, "[DL_PIC]\r\nfall=1\r\n[PR_INFO]\r\nbackups=0\r\n");
    const fs::path fetched = dir / "fetched";
    std::string url_list;
    std::string curl_config;
    for (std::size_t i = 0; i < package.urls.size(); ++i) {
        url_list += package.urls[i] + "\n";
        curl_config += "url = \"" + package.urls[i] + "\"\noutput = \"" +
                       (fetched / std::to_string(i)).string() + "\"\n";
    }
    write_file(dir / "urls.txt", url_list);
    write_file(dir / "curl.cfg", curl_config);
    std::cout << "package: " << package.urls.size() << " pictures from the server and "
              << package.local_rows << " local .tbi rows, " << package.text.size() / 1e6 << " MB\n";

    const auto fresh_package = [&] {
        write_file(package.path, package.text);
        fs::remove_all(dir / fs::path(u8"shop描述图片"));
    };
    const auto fresh_folder = [&] {
        fs::remove_all(fetched);
        fs::create_directories(fetched);
    };
    const std::vector<std::string> picmove = {PICMOVE_CLI, "move", package.path.string(),
                                              "--options", options.string()};
    const double memory_bound = 3 * static_cast<double>(package.text.size()) / kMebibyte +
                                kWorkers * static_cast<double>(kPictureBytes) / kMebibyte +
                                50 * 1e6 / kMebibyte;
    const std::string curl = "curl --silent --parallel --parallel-max " + std::to_string(kWorkers) +
                             " --config " + quoted(dir / "curl.cfg") + " 2>/dev/null";
    const std::string wget2 = "wget2 --quiet --max-threads=" + std::to_string(kWorkers) +
                              " --input-file=" + quoted(dir / "urls.txt") +
                              " --directory-prefix=" + quoted(fetched);

    for (const int delay_ms : delays) {
        picmove::test::ScriptedAnswer answer;
        answer.body = picmove::test::jpeg_picture(
            std::string(kPictureBytes - picmove::test::jpeg_picture("").size(), 'p'));
        answer.headers = {{"Content-Type", "image/jpeg"}};
        answer.delay = std::chrono::milliseconds(delay_ms);
        server->set_default(answer);

        const Move move = best_move_of_two(picmove, dir, fresh_package);
        const double moved = move.seconds;
        const double by_curl = best_of_two(curl, fresh_folder);
        const double by_wget2 = best_of_two(wget2, fresh_folder);
        const double faster = std::min(by_curl, by_wget2);
        const double bound = static_cast<double>((package.urls.size() + kWorkers - 1) / kWorkers) *
                             delay_ms / 1000.0;
        std::cout << delay_ms << " ms per answer: picmove-cli move " << moved << " s, curl "
                  << by_curl << " s, wget2 " << by_wget2
                  << " s; picmove / faster = " << moved / faster;
        if (bound > 0) {
            std::cout << " (bound " << bound << " s: picmove " << moved / bound << "x, curl "
                      << by_curl / bound << "x, wget2 " << by_wget2 / bound << "x)";
        }
        std::cout << "\n    picmove-cli peak memory " << move.peak_mebibytes << " MiB (bound "
                  << memory_bound << " MiB, "
                  << (move.peak_mebibytes <= memory_bound ? "met" : "NOT MET") << ")\n";
    }
    std::ifstream load("/proc/loadavg");
    std::string load_text;
    std::getline(load, load_text);
    std::cout << "load average: " << load_text << "\n";
    fs::remove_all(dir);
}
