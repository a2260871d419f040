// The window's memory when it lists a big package: a generated package of about 60 MB with about
// 490,000 rows (items with short descriptions: many rows for their bytes) is chosen and listed in
// the real main window, offscreen, with the default rules. The window runs as a program of its own,
// so that its peak resident memory (taken as peak_memory.h explains) holds the window
// and the listing alone. Prints that peak against three times the package size plus 100 MB, and
// what the window holds before and after listing.
//
// window_listing_bench [FOLDER] [ITEMS]   (default: a temporary folder, 44000 items)
// window_listing_bench --window PACKAGE   (the window's side: one listing, then its figures)
// window_listing_bench --measure PEAK_FILE PROGRAM [ARGUMENT...]   (the launcher of run_measured)

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string>

#include "child_process.h"
#include "config/moving_options.h"
#include "net/network.h"
#include "peak_memory.h"
#include "rules/rule_list.h"
#include "stopwatch.h"
#include "support/package_generator.h"
#include "tests/ui/unattended.h"
#include "ui/bridge/heap_setup.h"
#include "ui/bridge/standard_texts.h"
#include "ui/bridge/web_engine_setup.h"
#include "ui/skin/skin.h"
#include "ui/widgets/address_list_view.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/main_window.h"
#include "window_wait.h"

namespace {

namespace fs = std::filesystem;
using picmove::bench::Clock;
using picmove::bench::seconds_since;
using picmove::bench::wait_for;
using namespace std::chrono_literals;

constexpr double kMebibyte = 1024.0 * 1024.0;

int list_in_window(int argc, char** argv) {
    const QString package_path = QString::fromLocal8Bit(argv[2]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    picmove::ui::fix_heap_thresholds();
    picmove::ui::prepare_web_engine();
    QApplication application(argc, argv);
    picmove::ui::install_chinese_standard_texts(application);
    QApplication::setQuitOnLastWindowClosed(false);

    QTemporaryDir dir;
    picmove::config::LiveOptions options;
    picmove::ui::unattended::SilentMessages messages;
    picmove::ui::unattended::FixedChooser chooser(package_path);
    picmove::ui::Skin skin;
    picmove::net::Network network{picmove::net::NetworkSettings{}};
    picmove::ui::MainWindow window({options, messages, chooser, skin, network,
                                    dir.filePath(QStringLiteral("options.ini")).toStdU16String()});
    window.show();
    picmove::ui::CollectPage& page = *window.collect_page();
    page.set_rule_patterns(picmove::rules::default_rule_patterns());
    wait_for([] { return false; }, 1s);
    const double before = picmove::bench::status_mebibytes("VmRSS");

    bool listed = false;
    QObject::connect(&page, &picmove::ui::CollectPage::listingFinished, [&] { listed = true; });
    page.findChild<QPushButton*>(QStringLiteral("添加到列表2"))->click();
    const auto start = Clock::now();
    page.findChild<QPushButton*>(QStringLiteral("添加到列表"))->click();
    if (!wait_for([&] { return listed; }, 600s)) {
        std::cerr << "listing did not finish\n";
        return 1;
    }
    const double seconds = seconds_since(start);
    // The list draws its rows and the events settle, as a seller would see it.
    wait_for([] { return false; }, 1s);
    std::cout << page.address_list()->row_count() << " " << seconds << " " << before << " "
              << picmove::bench::status_mebibytes("VmRSS") << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string_view(argv[1]) == "--window") {
        return list_in_window(argc, argv);
    }
    if (argc > 3 && std::string_view(argv[1]) == "--measure") {
        return picmove::bench::run_measured({argv + 3, argv + argc}, argv[2]);
    }
    const fs::path dir =
        argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "picmove_window_listing";
    const int items = argc > 2 ? std::stoi(argv[2]) : 44000;
    fs::create_directories(dir);
    const auto generated = picmove::testing::generate_package(
        dir, "shop", {.items = items, .seed = 9, .filler_bytes = 0});
    const double package_mebibytes =
        static_cast<double>(fs::file_size(generated.package)) / kMebibyte;

    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path out = dir / "window.out";
    const fs::path peak_file = dir / "window.peak";
    auto child =
        picmove::bench::ChildProcess::start({self.string(), "--measure", peak_file.string(),
                                             self.string(), "--window", generated.package.string()},
                                            out);
    if (!child) {
        std::cerr << "the window could not be started\n";
        return 1;
    }
    const picmove::bench::ChildEnd end = child->wait(std::chrono::minutes(15));
    std::ifstream figures(out);
    int rows = 0;
    double seconds = 0;
    double before = 0;
    double after = 0;
    if (!end.exited || end.exit_code != 0 || !(figures >> rows >> seconds >> before >> after)) {
        std::cerr << "the window failed: " << child->error_text() << "\n";
        return 1;
    }
    const double peak = picmove::bench::measured_peak_mebibytes(peak_file);
    const double bound = 3 * package_mebibytes + 100;
    std::ifstream load("/proc/loadavg");
    std::string load_text;
    std::getline(load, load_text);
    std::cout << std::fixed << std::setprecision(1) << "package: " << package_mebibytes << " MiB, "
              << rows << " rows listed in the window in " << seconds << " s\n"
              << "window before listing: " << before << " MiB resident, after: " << after
              << " MiB\n"
              << "peak resident memory: " << peak << " MiB (target: at most " << bound << " MiB, "
              << (peak <= bound ? "met" : "NOT MET") << ")\n"
              << "load average: " << load_text << "\n";
    if (argc <= 1) {
        fs::remove_all(dir);
    }
    return 0;
}
