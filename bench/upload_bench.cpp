// picmove-cli move --upload of a package of about 40 pictures into the marketplace simulator, with
// the uploader's real pace: two workers, each upload taking at least 1.4 s. Prints the uploads a
// minute of the two workers over the command's wall time, beside the bound 2 × 60 / 1.4.
//
// upload_bench [PICTURES]   (default 40)

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "simulated_marketplace.h"
#include "support/recording_server.h"
#include "support/test_pictures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// These two only give the printed bound, 2 × 60 / 1.4 or about 85.7 uploads a minute. They are not
// passed to the command, so changing them does not change its pace.
constexpr int kUploadWorkers = 2;
constexpr double kPaceSeconds = 1.4;

// Binary mode keeps the line ends as given. The temporary stream closes at the end of the
// statement, so the file is complete before the command starts.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened gives an empty string.
std::string read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

}  // namespace

int main(int argc, char** argv) {
    const int pictures = argc > 1 ? std::stoi(argv[1]) : 40;
    const fs::path dir = fs::temp_directory_path() / "picmove_upload_bench";
    std::optional<picmove::bench::SimulatedMarketplace> market =
        picmove::bench::start_simulated_marketplace(dir);
    if (!market) {
        return 1;
    }
    picmove::test::MarketplaceSimulator* simulator = market->simulator.get();
    auto server = picmove::test::RecordingServer::start_http();
    // A picture of its own for every row: a run uploads a picture that rows share only once.
    // Twice as many as a package holds, for the package that shares only some of them.
    for (int i = 0; i < 2 * pictures; ++i) {
        picmove::test::ScriptedAnswer picture;
        picture.body = picmove::test::jpeg_picture(std::to_string(i) + std::string(60 * 1024, 'p'));
        picture.headers = {{"Content-Type", "image/jpeg"}};
        server->script("/p" + std::to_string(i) + ".jpg", {picture});
    }

    // A package of the pictures first..first+count-1.
    const auto package_of = [&](int first, int count) {
        std::string description;
        for (int i = first; i < first + count; ++i) {
            description +=
                "<img src=\"\"" + server->url("/p" + std::to_string(i) + ".jpg") + "\"\">";
        }
        return "title,description\r\n\"item\",\"" + description + "\"\r\n";
    };
    const fs::path package = dir / "shop.csv";
    const fs::path options = dir / "options.ini";
    write_file(options, "[DL_PIC]\r\nfall=1\r\n[SETTINGS]\r\n" + market->settings_lines());
    const std::string command = "XDG_DATA_HOME=" + quoted(market->data_home) + " '" + PICMOVE_CLI +
                                "' move " + quoted(package) + " --options " + quoted(options) +
                                " --upload --folder 11 >" + quoted(dir / "out.txt") + " 2>" +
                                quoted(dir / "move.log");
    // Moves the package and says how long it took and how many uploads it made; nothing when the
    // run failed.
    const auto move =
        [&](const std::string& text) -> std::optional<std::pair<double, std::size_t>> {
        write_file(package, text);
        const std::size_t before = simulator->stored_uploads().size();
        const auto start = Clock::now();
        const int status = std::system(command.c_str());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (status != 0) {
            std::cerr << "failed (" << status << "):\n"
                      << read_file(dir / "out.txt") << read_file(dir / "move.log");
            return std::nullopt;
        }
        return std::pair{seconds, simulator->stored_uploads().size() - before};
    };

    const auto first = move(package_of(0, pictures));
    if (!first || first->second != static_cast<std::size_t>(pictures)) {
        std::cerr << "the first run did not upload every picture\n";
        return 1;
    }
    const double seconds = first->first;
    const std::size_t uploads = first->second;
    const double per_minute = static_cast<double>(uploads) / seconds * 60.0;
    const double bound = kUploadWorkers * 60.0 / kPaceSeconds;
    std::cout << uploads << " pictures uploaded by " << kUploadWorkers << " workers in " << seconds
              << " s wall time: " << per_minute << " uploads a minute (bound " << bound << ", "
              << per_minute / bound * 100.0 << " % of it)\n";

    // The same package again, and one that shares 80 % of its pictures with the first: the
    // ledger gives what went up before, and only the new pictures go up.
    const auto again = move(package_of(0, pictures));
    const int shared = pictures * 4 / 5;
    const auto overlapping = move(package_of(pictures - shared, pictures));
    if (!again || !overlapping) {
        return 1;
    }
    std::cout << "the same package again: " << again->first << " s, " << again->second
              << " uploads, " << again->first / seconds * 100.0
              << " % of the first run (target 5 %)\n";
    std::cout << "a package sharing " << shared << " of " << pictures
              << " pictures: " << overlapping->first << " s, " << overlapping->second
              << " uploads, " << overlapping->first / seconds * 100.0
              << " % of a first run (target 25 %)\n";
    fs::remove_all(dir);
}
