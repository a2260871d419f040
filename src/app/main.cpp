#include <QApplication>

#include "app/application.h"
#include "app/command_line.h"
#include "config/options_path.h"
#include "service/rule_list.h"
#include "ui/web_engine_setup.h"

int main(int argc, char** argv) {
    picmove::ui::prepare_web_engine();
    QApplication application(argc, argv);
    // The program lives on in the tray while its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);

    picmove::app::ApplicationSetup setup;
    setup.options_file = picmove::config::options_file_path(
        QCoreApplication::applicationDirPath().toStdU16String(),
        picmove::app::options_argument(QCoreApplication::arguments()));
    setup.fetch_rules = [](const picmove::config::Settings& settings) {
        return picmove::service::default_rule_patterns(settings.image_host);
    };
    picmove::app::Application program(std::move(setup));
    if (!program.start()) {
        return 1;
    }
    return QApplication::exec();
}
