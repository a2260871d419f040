// picmove-cli move of a generated package with about 2000 pictures of 60 KB each from a local
// server that waits before every answer, beside curl (--parallel --parallel-max 5) and wget2
// (--max-threads=5) fetching the same addresses from the same server; once with 20 ms added to
// every answer, once with none. Each figure is the better of two runs.
//
// move_bench [PICTURES]   (default 2000)

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "local_package.h"
#include "support/package_generator.h"
#include "support/recording_server.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using picmove::bench::listed_rows;
using picmove::bench::read_file;
using picmove::bench::served_locally;
using picmove::bench::write_file;

constexpr int kWorkers = 5;
constexpr std::size_t kPictureBytes = 60 * 1024;

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

struct Package {
    fs::path path;
    std::string text;               // as generated, with the local server's addresses
    std::vector<std::string> urls;  // the addresses of the rows that are fetched
    int local_rows = 0;             // rows of the Assistant's own .tbi files
};

// The generated package whose count of fetched pictures is nearest to the wish.
Package make_package(const fs::path& dir, int pictures,
                     const picmove::test::RecordingServer& server) {
    Package best;
    int best_distance = -1;
    for (int items = pictures / 10; items <= pictures / 8; ++items) {
        const auto generated =
            picmove::testing::generate_package(dir, "shop", {.items = items, .seed = 7});
        Package candidate;
        candidate.path = generated.package;
        candidate.text = served_locally(read_file(generated.package), server.url(""));
        write_file(candidate.path, candidate.text);
        for (const std::string& row : listed_rows(candidate.path)) {
            if (row[0] == '#') {
                ++candidate.local_rows;
            } else {
                candidate.urls.push_back(row.substr(1));
            }
        }
        const int distance = std::abs(static_cast<int>(candidate.urls.size()) - pictures);
        if (best_distance < 0 || distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
        if (static_cast<int>(candidate.urls.size()) > pictures) {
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

}  // namespace

int main(int argc, char** argv) {
    const int pictures = argc > 1 ? std::stoi(argv[1]) : 2000;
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
    const std::string picmove = std::string("'") + PICMOVE_CLI + "' move " + quoted(package.path) +
                                " --options " + quoted(options) + " >/dev/null 2>" +
                                quoted(dir / "move.log");
    const std::string curl = "curl --silent --parallel --parallel-max " + std::to_string(kWorkers) +
                             " --config " + quoted(dir / "curl.cfg") + " 2>/dev/null";
    const std::string wget2 = "wget2 --quiet --max-threads=" + std::to_string(kWorkers) +
                              " --input-file=" + quoted(dir / "urls.txt") +
                              " --directory-prefix=" + quoted(fetched);

    for (const int delay_ms : {20, 0}) {
        picmove::test::ScriptedAnswer answer;
        answer.body =
            std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + std::string(kPictureBytes - 10, 'p');
        answer.headers = {{"Content-Type", "image/jpeg"}};
        answer.delay = std::chrono::milliseconds(delay_ms);
        server->set_default(answer);

        const double moved = best_of_two(picmove, fresh_package);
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
        std::cout << "\n";
    }
    fs::remove_all(dir);
}
