// picmove-cli move --upload of a package of pictures of their own into the marketplace simulator,
// with the real upload pace and the protection check, killed with SIGKILL at random moments: each
// kill is followed by the next run on the same package, which goes on from what the killed one
// left in the ledger. Every fifth round starts a second run beside it, on a copy of the package
// with the same pictures, and kills each at its own moment, so that kills also land on a run that
// holds the seller's upload turn and on one that waits for it. Then both packages run to their
// end at once. Prints the kills, the time, the uploads beside the distinct pictures, and the
// pictures the marketplace holds more than once, which must be none. An upload whose answer a
// kill cut off in flight (stored by the marketplace, its answer never read by the program) is
// counted on its own: nothing on the program's side can know of it, and its picture goes up
// again. The instant between the two is about a millisecond of each upload's 1.4 s.
//
// kill_upload [KILLS] [SEED]   (default: 50 kills, a seed from the system, printed)

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "local_package.h"
#include "simulated_marketplace.h"
#include "support/recording_server.h"
#include "support/test_pictures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using picmove::bench::ChildEnd;
using picmove::bench::ChildProcess;
using picmove::bench::read_file;
using picmove::bench::write_file;

constexpr int kPictures = 200;
constexpr int kTwinEvery = 5;
constexpr double kLatestKillSeconds = 3.0;
constexpr auto kSlice = std::chrono::milliseconds(5);
constexpr auto kMostForARun = std::chrono::minutes(10);
constexpr std::string_view kWaiting = "另一个上传正在进行";

std::string picture(int i) {
    return picmove::test::jpeg_picture(std::to_string(i) + std::string(20 * 1024, 'p'));
}

// The addresses the ledger at file holds, read as another program would.
std::set<std::string> ledger_addresses(const fs::path& file) {
    std::set<std::string> addresses;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT address FROM uploads", -1, &statement, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                addresses.insert(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return addresses;
}

struct Tally {
    int kills = 0;
    int before_uploading = 0;  // the run had sent no upload the marketplace stored
    int while_waiting = 0;     // the run was waiting for the other run's turn
    int while_uploading = 0;
    int ended_before_kill = 0;
    // Uploads stored but unknown to the ledger right after a kill: only those whose answer the
    // kill cut off in flight, once the ledger hears of each answer at once.
    int cut_in_flight = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::stoi(argv[1]) : 50;
    const unsigned seed =
        argc > 2 ? static_cast<unsigned>(std::stoul(argv[2])) : std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> moment(0.0, kLatestKillSeconds);

    const fs::path dir = fs::temp_directory_path() / "picmove_kill_upload";
    std::optional<picmove::bench::SimulatedMarketplace> market =
        picmove::bench::start_simulated_marketplace(dir);
    if (!market) {
        return 1;
    }
    picmove::test::MarketplaceSimulator* simulator = market->simulator.get();
    auto server = picmove::test::RecordingServer::start_http();
    std::string description;
    for (int i = 0; i < kPictures; ++i) {
        picmove::test::ScriptedAnswer answer;
        answer.body = picture(i);
        answer.headers = {{"Content-Type", "image/jpeg"}};
        const std::string path = "/p" + std::to_string(i) + ".jpg";
        server->script(path, {answer});
        description += "<img src=\"\"" + server->url(path) + "\"\">";
    }
    const std::string original = "title,description\r\n\"item\",\"" + description + "\"\r\n";

    const fs::path data_home = market->data_home;
    const fs::path ledger = data_home / "picmove" / "uploads.sqlite";
    const fs::path options = dir / "options.ini";
    write_file(options, "[DL_PIC]\r\nfall=1\r\nqchd=1\r\n[SETTINGS]\r\nform_signature=" +
                            std::string(106, 'S') + "%3D%3D\r\n" + market->settings_lines());
    const std::vector<fs::path> packages = {dir / "shop.csv", dir / "twin.csv"};
    for (const fs::path& package : packages) {
        write_file(package, original);
    }
    const auto start_move = [&](std::size_t which) {
        return ChildProcess::start({"/usr/bin/env", "XDG_DATA_HOME=" + data_home.string(),
                                    PICMOVE_CLI, "move", packages[which].string(), "--options",
                                    options.string(), "--upload", "--folder", "11", "--no-report"},
                                   dir / ("out" + std::to_string(which) + ".txt"));
    };

    Tally t;
    std::set<std::string> cut_off;       // file ids
    std::set<std::string> cut_pictures;  // their bytes
    const auto started = Clock::now();
    for (int round = 0; t.kills < kills; ++round) {
        const std::size_t runs = round % kTwinEvery == kTwinEvery - 1 ? 2 : 1;
        std::vector<ChildProcess> children;
        std::vector<Clock::time_point> kill_at;
        std::vector<bool> killed(runs, false);
        const auto begun = Clock::now();
        for (std::size_t which = 0; which < runs; ++which) {
            std::optional<ChildProcess> child = start_move(which);
            if (!child) {
                std::cerr << "cannot start picmove-cli\n";
                return 1;
            }
            children.push_back(std::move(*child));
            kill_at.push_back(begun + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(moment(random))));
        }
        const std::size_t stored_before = simulator->stored_uploads().size();
        for (std::size_t left = runs; left > 0;) {
            for (std::size_t which = 0; which < runs; ++which) {
                if (killed[which]) {
                    continue;
                }
                children[which].read_error_for(kSlice);
                if (Clock::now() < kill_at[which]) {
                    continue;
                }
                const bool waiting = children[which].error_holds(kWaiting) &&
                                     !children[which].error_holds("另一个上传已经结束");
                children[which].kill_now();
                const ChildEnd end = children[which].wait(kMostForARun);
                killed[which] = true;
                --left;
                ++t.kills;
                if (end.exited) {
                    ++t.ended_before_kill;
                    // It finished its package: the next run starts it afresh, from the ledger.
                    write_file(packages[which], original);
                } else if (waiting) {
                    ++t.while_waiting;
                } else if (simulator->stored_uploads().size() == stored_before) {
                    ++t.before_uploading;
                } else {
                    ++t.while_uploading;
                }
            }
        }
        const std::set<std::string> known = ledger_addresses(ledger);
        for (const auto& [file_id, upload] : simulator->stored_uploads()) {
            if (known.count(upload.address) == 0 && cut_off.insert(file_id).second) {
                ++t.cut_in_flight;
                cut_pictures.insert(upload.picture);
            }
        }
    }
    const double killing = std::chrono::duration<double>(Clock::now() - started).count();

    std::vector<ChildProcess> finals;
    for (std::size_t which = 0; which < packages.size(); ++which) {
        std::optional<ChildProcess> child = start_move(which);
        if (!child) {
            std::cerr << "cannot start picmove-cli\n";
            return 1;
        }
        finals.push_back(std::move(*child));
    }
    bool finished = true;
    for (ChildProcess& child : finals) {
        const ChildEnd end = child.wait(kMostForARun);
        if (!end.exited || end.exit_code != 0) {
            finished = false;
            std::cerr << "a final run failed:\n" << child.error_text();
        }
    }
    const double total = std::chrono::duration<double>(Clock::now() - started).count();

    // Every picture of both packages points at a picture the marketplace holds.
    std::set<std::string> stored_addresses;
    for (const auto& [file_id, upload] : simulator->stored_uploads()) {
        stored_addresses.insert(upload.address);
    }
    int moved_rows = 0;
    for (const fs::path& package : packages) {
        const std::string text = read_file(package);
        for (const std::string& address : stored_addresses) {
            for (std::size_t at = text.find(address); at != std::string::npos;
                 at = text.find(address, at + 1)) {
                ++moved_rows;
            }
        }
        if (text.find(server->url("/p")) != std::string::npos) {
            finished = false;
            std::cerr << package << " still holds pictures that were not moved\n";
        }
    }
    int twice = 0;
    int twice_after_cut = 0;
    std::size_t uploads = 0;
    for (int i = 0; i < kPictures; ++i) {
        const std::size_t made = simulator->uploads_of(picture(i));
        uploads += made;
        twice += made > 1 ? 1 : 0;
        twice_after_cut += made > 1 && cut_pictures.count(picture(i)) != 0 ? 1 : 0;
    }

    std::cout << "seed " << seed << "; " << kPictures << " distinct pictures in two packages\n"
              << "kills: " << t.kills << " in " << killing << " s (" << t.before_uploading
              << " before the run's first upload, " << t.while_waiting
              << " while waiting for the other run's turn, " << t.while_uploading
              << " while uploading; " << t.ended_before_kill << " runs had ended before)\n"
              << "uploads the marketplace stored that the ledger did not know after a kill: "
              << t.cut_in_flight << "\n"
              << "then both packages to their end at once: " << (finished ? "done" : "FAILED")
              << ", " << moved_rows << " of " << 2 * kPictures << " rows moved; " << total
              << " s in all\n"
              << "uploads: " << uploads << " for " << kPictures << " distinct pictures\n"
              << "pictures uploaded twice: " << twice << " (" << twice_after_cut
              << " of them after such an upload)\n";
    const bool held = finished && twice == twice_after_cut && moved_rows == 2 * kPictures;
    if (held) {
        fs::remove_all(dir);
    }
    return held ? 0 : 1;
}
