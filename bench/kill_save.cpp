// picmove-cli move of a generated package of about 40 MB, with backups on, killed with SIGKILL
// at spread moments: a fifth of the kills while the pictures come in, spread over the time until
// the save begins; the rest in the save at the run's end, spread from the log line that says
// saving begins over a tenth more than the last whole save took (the backup copy, then the new
// package), so that the spread follows the load on the machine. After each kill the package must be
// byte for byte the original or what a finished run leaves, and a backup must be a whole copy of
// the original or absent. Then the move runs again to completion on the same package: it must leave
// what a finished run leaves, and no temporary file of ours beside the package or in its picture
// folder.
//
// kill_save [KILLS] [FOLDER]   (default: 120 kills, a temporary folder; FOLDER is emptied)

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/text/encoding.h"
#include "child_process.h"
#include "local_package.h"
#include "support/package_generator.h"
#include "support/recording_server.h"
#include "support/test_pictures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using picmove::bench::ChildEnd;
using picmove::bench::ChildProcess;
using picmove::bench::read_file;
using picmove::bench::write_file;

// About 40 MB in about 700 rows, so that a run is a few seconds.
constexpr int kItems = 60;
constexpr int kFillerBytes = 660'000;
constexpr int kEveryNthKillBeforeTheSave = 5;

constexpr std::string_view kSavingBegins = "正在保存文件...";
constexpr std::string_view kSaved = "文件保存成功！";
constexpr std::string_view kTemporaryMark = ".saving-";
constexpr std::string_view kBackupMark = "备份";
constexpr auto kMostForARun = std::chrono::minutes(10);

struct Workspace {
    fs::path folder;  // the package's, holding nothing else of the benchmark's
    fs::path package;
    fs::path local_pictures;  // the Assistant's .tbi files
    fs::path picture_folder;
    fs::path report;  // the run report every run writes beside the package
    fs::path options;
    fs::path standard_output;
    std::string original;
};

bool name_holds(const fs::path& path, std::string_view text) {
    return path.filename().string().find(text) != std::string::npos;
}

// Puts the package back as generated and takes away all that runs made beside it.
void reset(const Workspace& w) {
    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(w.folder)) {
        if (entry.path() != w.local_pictures) {
            made.push_back(entry.path());
        }
    }
    for (const fs::path& path : made) {
        fs::remove_all(path);
    }
    write_file(w.package, w.original);
}

std::vector<fs::path> backups(const Workspace& w) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(w.folder)) {
        if (name_holds(entry.path(), kBackupMark)) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Our temporary files beside the package and in its picture folder.
int temporary_files(const Workspace& w) {
    int count = 0;
    for (const fs::path& folder : {w.folder, w.picture_folder}) {
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            count += name_holds(entry.path(), kTemporaryMark) ? 1 : 0;
        }
    }
    return count;
}

// Files beside the package that are none of the package, its backups, its picture folder, its run
// report, the Assistant's folder or our temporary files.
int stray_files(const Workspace& w) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(w.folder)) {
        const fs::path& path = entry.path();
        if (path != w.package && path != w.local_pictures && path != w.picture_folder &&
            path != w.report && !name_holds(path, kBackupMark) &&
            !name_holds(path, kTemporaryMark)) {
            ++count;
        }
    }
    return count;
}

std::optional<ChildProcess> start_move(const Workspace& w) {
    return ChildProcess::start(
        {PICMOVE_CLI, "move", w.package.string(), "--options", w.options.string()},
        w.standard_output);
}

enum class Moment { pictures, save, after_save };

struct Tally {
    int kills = 0;
    int finished_before_kill = 0;
    int at[3] = {0, 0, 0};  // by Moment
    int save_before_backup = 0;
    int save_with_backup = 0;
    int save_replaced = 0;
    int original_packages = 0;
    int finished_packages = 0;
    int damaged_packages = 0;
    int whole_backups = 0;
    int absent_backups = 0;
    int damaged_backups = 0;
    int temporaries_after_kill = 0;
    int leftovers = 0;
    int strays = 0;
    int next_runs_finished = 0;
};

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

std::chrono::microseconds microseconds_of(double seconds) {
    return std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::duration<double>(seconds));
}

struct FollowedRun {
    ChildEnd end;
    bool saved = false;
    double until_save = 0;  // from the start to the log line that saving begins
    double save = 0;        // from there to the line that it succeeded
};

FollowedRun follow_to_end(ChildProcess& run, Clock::time_point start) {
    FollowedRun followed;
    if (run.wait_for_error_text(kSavingBegins, kMostForARun)) {
        const auto saving = Clock::now();
        followed.until_save = seconds_between(start, saving);
        if (run.wait_for_error_text(kSaved, kMostForARun)) {
            followed.saved = true;
            followed.save = seconds_between(saving, Clock::now());
        }
    }
    followed.end = run.wait(kMostForARun);
    return followed;
}

}  // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::stoi(argv[1]) : 120;
    const fs::path root =
        argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "picmove_kill_save";
    fs::remove_all(root);
    fs::create_directories(root / "shop");
    fs::create_directories(root / "run");

    auto server = picmove::test::RecordingServer::start_http();
    picmove::test::ScriptedAnswer picture;
    picture.body = picmove::test::jpeg_picture(std::string(4096, 'p'));
    picture.headers = {{"Content-Type", "image/jpeg"}};
    server->set_default(picture);

    const auto generated = picmove::testing::generate_package(
        root / "shop", "shop", {.items = kItems, .seed = 3, .filler_bytes = kFillerBytes});
    Workspace w;
    w.folder = root / "shop";
    w.package = generated.package;
    w.local_pictures = generated.picture_dir;
    w.picture_folder = root / "shop" / fs::path(u8"shop描述图片");
    w.report = root / "shop" / fs::path(u8"shop_搬家报告.csv");
    w.options = root / "run" / "options.ini";
    w.standard_output = root / "run" / "out.txt";
    w.original = picmove::testing::served_locally(read_file(w.package), server->url(""));
    fs::remove(generated.record);
    write_file(w.options, "[DL_PIC]\r\nfall=1\r\n[PR_INFO]\r\nbackups=" +
                              picmove::base::utf8_to_gbk("真") + "\r\n");

    // The finished run, which every kill is measured against.
    reset(w);
    const auto start = Clock::now();
    std::optional<ChildProcess> reference = start_move(w);
    if (!reference) {
        std::cerr << "cannot start picmove-cli\n";
        return 1;
    }
    const FollowedRun followed = follow_to_end(*reference, start);
    const std::string finished = read_file(w.package);
    if (!followed.saved || !followed.end.exited || followed.end.exit_code != 0 ||
        finished == w.original || backups(w).size() != 1) {
        std::cerr << "the finished run failed:\n" << reference->error_text();
        return 1;
    }
    double until_save = followed.until_save;
    double save = followed.save;
    std::cout << "package: " << w.original.size() / 1e6 << " MB; a finished run "
              << seconds_between(start, Clock::now()) << " s, its save " << save << " s\n";

    const int kills_before_save =
        (kills + kEveryNthKillBeforeTheSave - 1) / kEveryNthKillBeforeTheSave;
    const int kills_in_save = kills - kills_before_save;
    Tally t;
    for (int i = 0; i < kills; ++i) {
        reset(w);
        std::optional<ChildProcess> run = start_move(w);
        if (!run) {
            std::cerr << "cannot start picmove-cli\n";
            return 1;
        }
        const int nth = i / kEveryNthKillBeforeTheSave;
        if (i % kEveryNthKillBeforeTheSave == 0) {
            run->read_error_for(microseconds_of(until_save * nth / kills_before_save));
        } else {
            const int in_save = i - nth - 1;
            run->wait_for_error_text(kSavingBegins, kMostForARun);
            run->read_error_for(microseconds_of(save * 1.1 * in_save / kills_in_save));
        }
        const Moment moment = run->error_holds(kSaved)          ? Moment::after_save
                              : run->error_holds(kSavingBegins) ? Moment::save
                                                                : Moment::pictures;
        run->kill_now();
        const ChildEnd end = run->wait(kMostForARun);
        ++t.kills;
        ++t.at[static_cast<int>(moment)];
        t.finished_before_kill += end.exited ? 1 : 0;

        const std::string package = read_file(w.package);
        const bool original = package == w.original;
        const bool replaced = package == finished;
        t.original_packages += original ? 1 : 0;
        t.finished_packages += replaced ? 1 : 0;
        if (!original && !replaced) {
            ++t.damaged_packages;
            const fs::path kept = root / ("damaged-" + std::to_string(i) + ".csv");
            write_file(kept, package);
            std::cerr << "kill " << i << ": damaged package kept as " << kept << "\n";
        }
        const std::vector<fs::path> made = backups(w);
        t.absent_backups += made.empty() ? 1 : 0;
        for (const fs::path& backup : made) {
            if (read_file(backup) == w.original) {
                ++t.whole_backups;
            } else {
                ++t.damaged_backups;
                std::cerr << "kill " << i << ": damaged backup " << backup << "\n";
            }
        }
        if (moment == Moment::save) {
            t.save_before_backup += original && made.empty() ? 1 : 0;
            t.save_with_backup += original && !made.empty() ? 1 : 0;
            t.save_replaced += replaced ? 1 : 0;
        }
        t.temporaries_after_kill += temporary_files(w);

        const auto next_start = Clock::now();
        std::optional<ChildProcess> next = start_move(w);
        const FollowedRun next_run = next ? follow_to_end(*next, next_start) : FollowedRun{};
        if (next_run.saved) {
            // The whole save is the same work whether the run before it moved pictures or not.
            save = next_run.save;
            if (original) {
                until_save = next_run.until_save;
            }
        }
        if (next_run.end.exited && next_run.end.exit_code == 0 &&
            read_file(w.package) == finished) {
            ++t.next_runs_finished;
        } else {
            std::cerr << "kill " << i << ": the next run did not finish as the finished run"
                      << (next ? ":\n" + next->error_text() : std::string()) << "\n";
        }
        const int left = temporary_files(w);
        const int strays = stray_files(w);
        t.leftovers += left;
        t.strays += strays;
        if (left + strays != 0) {
            std::cerr << "kill " << i << ": " << left << " temporary and " << strays
                      << " other files left after the next save\n";
        }
    }

    std::cout << "kills: " << t.kills << " (" << t.at[0] << " while the pictures came in, "
              << t.at[1] << " during the save, " << t.at[2] << " after it; "
              << t.finished_before_kill << " runs had ended before their kill)\n"
              << "during the save: " << t.save_before_backup << " before the backup was whole, "
              << t.save_with_backup << " with the backup whole and the old package, "
              << t.save_replaced << " with the new package\n"
              << "intact packages: " << t.original_packages + t.finished_packages << " of "
              << t.kills << " (" << t.original_packages << " original, " << t.finished_packages
              << " as a finished run leaves them), damaged: " << t.damaged_packages << "\n"
              << "backups: " << t.whole_backups << " whole, " << t.absent_backups
              << " kills without one, " << t.damaged_backups << " damaged\n"
              << "temporary files of ours: " << t.temporaries_after_kill
              << " right after the kills, " << t.leftovers << " left after the next save (other "
              << "files left: " << t.strays << ")\n"
              << "next runs: " << t.next_runs_finished << " of " << t.kills
              << " saved what a finished run leaves\n";
    const bool held = t.kills >= 100 && t.damaged_packages == 0 && t.damaged_backups == 0 &&
                      t.leftovers == 0 && t.strays == 0 && t.next_runs_finished == t.kills;
    if (held) {
        fs::remove_all(root);
    }
    return held ? 0 : 1;
}
