// The window through a run of a big package, offscreen: a package of 60,000 pictures served from
// a local server (a few milliseconds per answer, one in 97 missing) is listed and moved with
// "开始处理", and the window thread's processor time is followed while the rows finish. Prints that
// time per 1,000 finished rows for the first and for the last thousand, the time from the save
// of the package to the completion window, and the window's peak memory (the local server's
// included: it runs in the same process).
//
// window_bench [ROWS] [MS_PER_ANSWER] [MISSING_EVERY]   (default 60000 rows, 4 ms, every 97th)

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/moving_options.h"
#include "net/network.h"
#include "package/package_file.h"
#include "peak_memory.h"
#include "stopwatch.h"
#include "support/recording_server.h"
#include "support/test_pictures.h"
#include "tests/ui/unattended.h"
#include "thread_time.h"
#include "ui/bridge/standard_texts.h"
#include "ui/bridge/web_engine_setup.h"
#include "ui/skin/skin.h"
#include "ui/widgets/address_list_view.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/completion_window.h"
#include "ui/windows/main_window.h"
#include "ui/windows/run_controls.h"
#include "window_wait.h"

namespace {

namespace fs = std::filesystem;
using picmove::bench::Clock;
using picmove::bench::seconds_since;
using picmove::bench::wait_for;
using namespace std::chrono_literals;

const std::vector<std::string> kRules = {R"((["']https?://[^"'\s<>]+))", "(never-matches)"};

struct Sample {
    int rows = 0;     // finished or failed so far
    double busy = 0;  // the window thread's processor time so far
};

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::stoi(argv[1]) : 60000;
    const auto answer_delay = std::chrono::milliseconds(argc > 2 ? std::stoi(argv[2]) : 4);
    const int missing_every = argc > 3 ? std::max(2, std::stoi(argv[3])) : 97;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    picmove::ui::prepare_web_engine();
    QApplication application(argc, argv);
    picmove::ui::install_chinese_standard_texts(application);
    QApplication::setQuitOnLastWindowClosed(false);

    auto server = picmove::test::RecordingServer::start_http();
    picmove::test::ScriptedAnswer picture;
    picture.body = picmove::test::jpeg_picture(std::string(300, 'j'));
    picture.delay = answer_delay;
    server->set_default(picture);
    picmove::test::ScriptedAnswer missing;
    missing.status = 404;
    std::string text = "title,description\r\n\"x\",\"";
    for (int row = 0; row < rows; ++row) {
        const std::string path = "/p/" + std::to_string(row) + ".jpg";
        if (row % missing_every == missing_every - 1) {
            server->script(path, {missing});
        }
        text += "<img src='" + server->url(path) + "'>";
    }
    text += "\"\r\n";
    QTemporaryDir dir;
    const QString package_path = dir.filePath(QStringLiteral("shop.csv"));
    std::ofstream(package_path.toStdString(), std::ios::binary) << text;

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
    page.set_rule_patterns(kRules);

    auto* choose = page.findChild<QPushButton*>(QStringLiteral("添加到列表2"));
    auto* list = page.findChild<QPushButton*>(QStringLiteral("添加到列表"));
    auto* start = page.findChild<QPushButton*>(QStringLiteral("开始"));
    choose->click();
    bool listed = false;
    QObject::connect(&page, &picmove::ui::CollectPage::listingFinished, [&] { listed = true; });
    const auto listing_started = Clock::now();
    list->click();
    if (!wait_for([&] { return listed; }, 600s)) {
        std::cerr << "listing did not finish\n";
        return 1;
    }
    std::cout << "listed " << page.address_list()->row_count() << " rows in " << std::fixed
              << std::setprecision(2) << seconds_since(listing_started) << " s\n";

    std::vector<Sample> samples;
    const QRegularExpression figures(QStringLiteral("完成 (\\d+) / \\d+ 张，失败 (\\d+) 张"));
    QObject::connect(
        &controls, &picmove::ui::RunControls::progressChanged, [&](const QString& progress) {
            const auto match = figures.match(progress);
            if (match.hasMatch()) {
                samples.push_back({match.captured(1).toInt() + match.captured(2).toInt(),
                                   picmove::bench::thread_cpu_seconds()});
            }
        });
    std::optional<Clock::time_point> completion_opened;
    QObject::connect(&window, &picmove::ui::MainWindow::completionWindowOpened,
                     [&] { completion_opened = Clock::now(); });
    bool ended = false;
    QObject::connect(&controls, &picmove::ui::RunControls::runEnded, [&] { ended = true; });

    // The save replaces the package file: a thread of its own notices when.
    const fs::path package_file = package_path.toStdU16String();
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

    const auto run_started = Clock::now();
    start->click();
    samples.push_back({0, picmove::bench::thread_cpu_seconds()});
    const bool finished = wait_for([&] { return ended; }, 3600s);
    watching = false;
    watcher.join();
    if (!finished || !saved || !completion_opened || samples.size() < 3) {
        std::cerr << "the run did not end with a save and a completion window\n";
        return 1;
    }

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
    std::cout << "run of " << rows << " rows: " << seconds_since(run_started)
              << " s, window thread busy " << samples.back().busy - samples.front().busy
              << " s until the run's end\n"
              << "window thread per 1,000 rows: first thousand " << first << " ms (rows 0-"
              << samples[first_end].rows << "), last thousand " << last << " ms (rows "
              << samples[last_start].rows << "-" << samples.back().rows << "), last/first "
              << (first > 0 ? last / first : 0.0) << "\n"
              << "from the save to the completion window: "
              << std::chrono::duration<double>(*completion_opened - *saved).count() << " s\n"
              << "rows left in the list: " << page.address_list()->row_count() << "\n"
              << "peak resident memory of the window: " << picmove::bench::peak_resident_mebibytes()
              << " MiB\n";
    return 0;
}
