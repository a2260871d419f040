#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QStandardPaths>
#include <iostream>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/package_hand_over.h"
#include "config/options_path.h"
#include "ui/bridge/heap_setup.h"
#include "ui/bridge/preview_decoding.h"
#include "ui/bridge/standard_texts.h"
#include "ui/bridge/web_engine_setup.h"

int main(int argc, char** argv) {
    picmove::ui::fix_heap_thresholds();
    // Answered before any window or the browser engine exists, so that it works without a
    // display.
    if (const auto answer =
            picmove::app::answer_without_window(std::vector<std::string>(argv + 1, argv + argc))) {
        std::cout << *answer;
        return 0;
    }
    picmove::ui::prepare_web_engine();
    QApplication application(argc, argv);
    // The desktop matches the window to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.picmove.Picmove"));
    picmove::ui::install_chinese_standard_texts(application);
    // Every picture reader of the process, the preview's among them, refuses a picture that
    // would take more memory than this.
    QImageReader::setAllocationLimit(picmove::ui::kPreviewDecodeLimitMegabytes);
    // The program lives on in the tray while its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    // A window that runs already takes the package; this start ends.
    const QString package = picmove::app::package_argument(QCoreApplication::arguments());
    picmove::app::PackageHandOver hand_over(picmove::app::PackageHandOver::default_socket_path());
    if (hand_over.hand_over_or_listen(package)) {
        return 0;
    }

    picmove::app::ApplicationSetup setup;
    setup.package = package;
    setup.options_file = picmove::config::options_file_path(
        QCoreApplication::applicationDirPath().toStdU16String(),
        picmove::app::options_argument(QCoreApplication::arguments()));
    // The per-user cookie store, where the login made in the browser is kept for the requests.
    // It is named even when its folder cannot be made, so that the log says where the login
    // could not be kept.
    QCoreApplication::setApplicationName(QStringLiteral("picmove"));
    const QString data_dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!data_dir.isEmpty()) {
        setup.cookie_jar = QDir(data_dir).filePath(QStringLiteral("cookies.txt")).toStdU16String();
    }
    if (QDir().mkpath(data_dir)) {
        setup.login_profile_folder = QDir(data_dir).filePath(QStringLiteral("browser"));
    }
    picmove::app::Application program(std::move(setup));
    QObject::connect(&hand_over, &picmove::app::PackageHandOver::packageHandedOver, &program,
                     &picmove::app::Application::open_package);
    if (!program.start()) {
        return 1;
    }
    return QApplication::exec();
}
