// The window through runs of a big package, offscreen: a package of 60,000 pictures served from a
// local server (a few milliseconds per answer, one in 97 missing) is listed and moved with
// "开始处理", three times in one window, the package file put back as it was before each listing.
// Prints for each run the window thread's processor time per 1,000 finished rows for the first
// and for the last thousand, the time from the save of the package to the completion window, and
// the window's resident memory: before the run, when 99 % of its rows have finished, its peak from
// then until the completion window has opened (the run's end), and once that window is closed
// again; then what the window holds after the last run beside what it held after the first. The
// server runs in a process of its own, so that the figures are the window's alone.
//
// The log box keeps every line of the program, as it always has; the benchmark empties it before
// each run, so that what stays is what the runs themselves leave behind.
//
// window_bench [ROWS] [MS_PER_ANSWER] [MISSING_EVERY]   (default 60000 rows, 4 ms, every 97th)
// window_bench --short-items ITEMS [MS_PER_ANSWER]
//     a generated package as the Assistant exports short items instead, listed with the default
//     rules (85500 items: about 958,000 rows), one in 97 of its pictures on other hosts on a
//     closed port

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/moving_options.h"
#include "local_package.h"
#include "net/network.h"
#include "package/package_file.h"
#include "peak_memory.h"
#include "rules/rule_list.h"
#include "stopwatch.h"
#include "support/recording_server.h"
#include "support/test_pictures.h"
#include "tests/ui/unattended.h"
#include "thread_time.h"
#include "ui/bridge/heap_setup.h"
#include "ui/bridge/standard_texts.h"
#include "ui/bridge/web_engine_setup.h"
#include "ui/skin/skin.h"
#include "ui/widgets/address_list_view.h"
#include "ui/widgets/log_box.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/completion_window.h"
#include "ui/windows/main_window.h"
#include "ui/windows/run_controls.h"
#include "window_wait.h"

namespace {

namespace fs = std::filesystem;
using picmove::bench::Clock;
using picmove::bench::seconds_since;
using picmove::bench::status_mebibytes;
using picmove::bench::wait_for;
using namespace std::chrono_literals;

const std::vector<std::string> kRules = {R"((["']https?://[^"'\s<>]+))", "(never-matches)"};
constexpr int kRuns = 3;

// Both fields are running totals, so a cost is the difference between two samples.
struct Sample {
    int rows = 0;     // finished or failed so far
    double busy = 0;  // the window thread's processor time so far
};

std::string picture_path(int row) {
    return "/p/" + std::to_string(row) + ".jpg";
}

// The picture server, in a child process started before the window has any thread: it serves
// until the benchmark's end of the pipe it waits on closes.
struct ServerProcess {
    pid_t pid = -1;
    int port = 0;
    int alive = -1;
};

std::optional<ServerProcess> start_server(int rows, std::chrono::milliseconds answer_delay,
                                          int missing_every) {
    int port_pipe[2];
    int alive_pipe[2];
    if (::pipe2(port_pipe, O_CLOEXEC) != 0 || ::pipe2(alive_pipe, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(port_pipe[0]);
        ::close(alive_pipe[1]);
        auto server = picmove::test::RecordingServer::start_http();
        picmove::test::ScriptedAnswer picture;
        picture.body = picmove::test::jpeg_picture(std::string(300, 'j'));
        picture.delay = answer_delay;
        server->set_default(picture);
        picmove::test::ScriptedAnswer missing;
        missing.status = 404;
        for (int row = missing_every - 1; row < rows; row += missing_every) {
            server->script(picture_path(row), {missing});
        }
        const int port = server->port();
        static_cast<void>(::write(port_pipe[1], &port, sizeof port));
        char byte = 0;
        while (::read(alive_pipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(port_pipe[1]);
    ::close(alive_pipe[0]);
    ServerProcess server{pid, 0, alive_pipe[1]};
    const bool told = ::read(port_pipe[0], &server.port, sizeof server.port) ==
                      static_cast<ssize_t>(sizeof server.port);
    ::close(port_pipe[0]);
    if (!told) {
        ::close(server.alive);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    return server;
}

void stop_server(const ServerProcess& server) {
    ::close(server.alive);
    ::waitpid(server.pid, nullptr, 0);
}

struct RunFigures {
    double before = 0;    // MiB resident before the run
    double at_99 = 0;     // when 99 % of the rows had finished
    double end_peak = 0;  // the peak from then to the completion window
    double after = 0;     // with the completion window closed again
    double package = 0;   // the package file's size in MiB
};

}  // namespace

int main(int argc, char** argv) {
    const bool short_items = argc > 2 && std::string_view(argv[1]) == "--short-items";
    const int first_figure = short_items ? 2 : 1;
    const int rows_or_items = argc > first_figure ? std::stoi(argv[first_figure]) : 60000;
    const auto answer_delay =
        std::chrono::milliseconds(argc > first_figure + 1 ? std::stoi(argv[first_figure + 1]) : 4);
    const int missing_every = argc > 3 && !short_items ? std::max(2, std::stoi(argv[3])) : 97;
    const std::optional<ServerProcess> server =
        start_server(short_items ? 0 : rows_or_items, answer_delay, missing_every);
    if (!server) {
        std::cerr << "the picture server did not start\n";
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    picmove::ui::fix_heap_thresholds();
    picmove::ui::prepare_web_engine();
    QApplication application(argc, argv);
    picmove::ui::install_chinese_standard_texts(application);
    QApplication::setQuitOnLastWindowClosed(false);

    const std::string server_url = "http://127.0.0.1:" + std::to_string(server->port);
    QTemporaryDir dir;
    const QString package_path = dir.filePath(QStringLiteral("shop.csv"));
    const fs::path package_file = package_path.toStdU16String();
    // Kept as a file, so that the benchmark's own memory holds no copy of the package.
    const fs::path original = package_file.parent_path() / "original.csv";
    if (short_items) {
        picmove::bench::short_items_package(package_file.parent_path(), rows_or_items, server_url,
                                            missing_every);
        fs::rename(package_file, original);
    } else {
        std::string text = "title,description\r\n\"x\",\"";
        for (int row = 0; row < rows_or_items; ++row) {
            text += "<img src='" + server_url + picture_path(row) + "'>";
        }
        text += "\"\r\n";
        std::ofstream(original, std::ios::binary) << text;
    }

    picmove::config::LiveOptions options;
    picmove::config::MovingOptions moving;
    moving.failure_policy = picmove::config::FailurePolicy::keep_address;
    options.set(moving);
    picmove::ui::unattended::SilentMessages messages;
    picmove::ui::unattended::FixedChooser chooser(package_path);
    picmove::ui::Skin skin;
    picmove::net::Network network{picmove::net::NetworkSettings{}};
    picmove::ui::MainWindow window({options, messages, chooser, skin, network,
                                    dir.filePath(QStringLiteral("options.ini")).toStdU16String()});
    picmove::ui::CollectPage& page = *window.collect_page();
    picmove::ui::RunControls& controls = page.run_controls();
    page.set_rule_patterns(short_items ? picmove::rules::default_rule_patterns() : kRules);

    auto* choose = page.findChild<QPushButton*>(QStringLiteral("添加到列表2"));
    auto* list = page.findChild<QPushButton*>(QStringLiteral("添加到列表"));
    auto* start = page.findChild<QPushButton*>(QStringLiteral("开始"));
    auto* log = page.findChild<picmove::ui::LogBox*>(QStringLiteral("编辑框2"));
    bool listed = false;
    QObject::connect(&page, &picmove::ui::CollectPage::listingFinished, [&] { listed = true; });
    // The peaks that a reset of the peak leaves out.
    double peak = 0;
    const auto reset_peak = [&] {
        peak = std::max(peak, status_mebibytes("VmHWM"));
        picmove::bench::reset_peak_resident();
    };
    int rows = 0;  // as the first listing gives them
    std::vector<Sample> samples;
    std::optional<RunFigures> figures_now;
    const QRegularExpression progress_figures(
        QStringLiteral("完成 (\\d+) / \\d+ 张，失败 (\\d+) 张"));
    QObject::connect(
        &controls, &picmove::ui::RunControls::progressChanged, [&](const QString& progress) {
            const auto match = progress_figures.match(progress);
            if (!match.hasMatch()) {
                return;
            }
            const int finished = match.captured(1).toInt() + match.captured(2).toInt();
            samples.push_back({finished, picmove::bench::thread_cpu_seconds()});
            if (figures_now && figures_now->at_99 == 0 && finished >= rows / 100 * 99) {
                figures_now->at_99 = status_mebibytes("VmRSS");
                reset_peak();
            }
        });
    std::optional<Clock::time_point> completion_opened;
    QPointer<picmove::ui::CompletionWindow> completion;
    QObject::connect(&window, &picmove::ui::MainWindow::completionWindowOpened,
                     [&](picmove::ui::CompletionWindow* opened) {
                         completion_opened = Clock::now();
                         completion = opened;
                     });
    bool ended = false;
    QObject::connect(&controls, &picmove::ui::RunControls::runEnded, [&] { ended = true; });

    std::cout << std::fixed << std::setprecision(2);
    std::vector<RunFigures> runs;
    for (int run = 1; run <= kRuns; ++run) {
        fs::copy_file(original, package_file, fs::copy_options::overwrite_existing);
        log->clear();
        if (run == 1) {
            choose->click();
        }
        listed = false;
        const auto listing_started = Clock::now();
        list->click();
        if (!wait_for([&] { return listed; }, 600s)) {
            std::cerr << "listing did not finish\n";
            return 1;
        }
        if (run == 1) {
            rows = page.address_list()->row_count();
        }
        std::cout << "run " << run << ": listed " << page.address_list()->row_count() << " rows in "
                  << seconds_since(listing_started) << " s\n";

        // The save replaces the package file: a thread of its own notices when.
        const auto listed_stamp = picmove::package::stamp_package(package_file);
        std::atomic<bool> watching{true};
        std::optional<Clock::time_point> saved;
        std::thread watcher([&] {
            while (watching) {
                if (picmove::package::stamp_package(package_file) != listed_stamp) {
                    saved = Clock::now();
                    return;
                }
                std::this_thread::sleep_for(1ms);
            }
        });

        samples.clear();
        completion_opened.reset();
        ended = false;
        figures_now = RunFigures{};
        figures_now->package = static_cast<double>(fs::file_size(package_file)) / 1024 / 1024;
        figures_now->before = status_mebibytes("VmRSS");
        reset_peak();
        const auto run_started = Clock::now();
        start->click();
        samples.push_back({0, picmove::bench::thread_cpu_seconds()});
        const bool finished = wait_for([&] { return ended; }, 3600s);
        watching = false;
        watcher.join();
        if (!finished || !saved || !completion_opened || !completion || samples.size() < 3) {
            std::cerr << "the run did not end with a save and a completion window\n";
            return 1;
        }
        RunFigures figures = *figures_now;
        figures_now.reset();
        figures.end_peak = status_mebibytes("VmHWM");
        completion->ok_button()->click();
        // Its deletion was posted outside any event loop, which the waits' loops do not take up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!wait_for([&] { return completion.isNull(); }, 60s)) {
            std::cerr << "the completion window did not close\n";
            return 1;
        }
        figures.after = status_mebibytes("VmRSS");
        runs.push_back(figures);

        // Busy time per 1,000 rows between two samples.
        const auto per_thousand = [](const Sample& from, const Sample& to) {
            return to.rows == from.rows
                       ? 0.0
                       : (to.busy - from.busy) * 1000.0 / (to.rows - from.rows) * 1000.0;
        };
        std::size_t first_end = 1;
        while (first_end + 1 < samples.size() && samples[first_end].rows < 1000) {
            ++first_end;
        }
        std::size_t last_start = samples.size() - 2;
        while (last_start > first_end && samples[last_start].rows > rows - 1000) {
            --last_start;
        }
        const double first = per_thousand(samples.front(), samples[first_end]);
        const double last = per_thousand(samples[last_start], samples.back());
        std::cout << "  run of " << rows << " rows: " << seconds_since(run_started)
                  << " s, window thread busy " << samples.back().busy - samples.front().busy
                  << " s until the run's end\n"
                  << "  window thread per 1,000 rows: first thousand " << first << " ms (rows 0-"
                  << samples[first_end].rows << "), last thousand " << last << " ms (rows "
                  << samples[last_start].rows << "-" << samples.back().rows << "), last/first "
                  << (first > 0 ? last / first : 0.0) << "\n"
                  << "  from the save to the completion window: "
                  << std::chrono::duration<double>(*completion_opened - *saved).count() << " s\n"
                  << "  rows left in the list: " << page.address_list()->row_count() << "\n"
                  << "  resident memory of the window: package " << figures.package
                  << " MiB, before the run " << figures.before << " MiB, at 99 % of the rows "
                  << figures.at_99 << " MiB, peak at its end " << figures.end_peak << " MiB (bound "
                  << 3 * figures.package + 100e6 / 1024 / 1024
                  << " MiB: 3 x package + 100 MB), after the run " << figures.after << " MiB\n";
    }
    std::cout << "resident memory after " << kRuns << " runs " << runs.back().after
              << " MiB, after 1 run " << runs.front().after
              << " MiB: " << (runs.back().after / runs.front().after - 1) * 100
              << " % more (bound 10 %)\n"
              << "peak resident memory of the window: " << std::max(peak, status_mebibytes("VmHWM"))
              << " MiB\n";
    stop_server(*server);
    return 0;
}
