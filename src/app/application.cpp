#include "app/application.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

#include "ui/collect_page.h"
#include "ui/config_page.h"
#include "ui/loading_window.h"
#include "ui/main_window.h"

namespace picmove::app {
namespace {

constexpr const char* kRulesFailed = "预定信息 加载失败，请重新启动--";

}  // namespace

Application::Application(ApplicationSetup setup)
    : setup_(std::move(setup)),
      messages_(setup_.messages != nullptr ? *setup_.messages : message_boxes_) {
    if (!setup_.end_program) {
        setup_.end_program = [] { QCoreApplication::exit(0); };
    }
    ui::PackageFileChooser& chooser = setup_.chooser != nullptr
                                          ? *setup_.chooser
                                          : static_cast<ui::PackageFileChooser&>(file_dialog_);
    main_window_ = std::make_unique<ui::MainWindow>(
        ui::MainWindowServices{options_, messages_, chooser, skin_, setup_.options_file});
    // "确 定" ends the program at once, whatever runs.
    connect(main_window_.get(), &ui::MainWindow::exitConfirmed, this,
            [this] { setup_.end_program(); });
}

Application::~Application() = default;

bool Application::start() {
    ui::MainWindow& window = *main_window_;
    skin_.attach_res(nullptr, 0, nullptr, 0, 0, 0);
    skin_.set_title_menu_bar(&window, 1, 22, 0, 15);
    skin_.adjust_hsv(0, -14, 10);

    loading_window_ = std::make_unique<ui::LoadingWindow>();
    loading_window_->show();

    settings_ = config::load_settings(setup_.options_file);

    loading_window_->set_status(QStringLiteral("正在连接服务器--"));
    QCoreApplication::processEvents();
    loading_window_->set_status(QStringLiteral("正在加载预定信息--"));
    loading_window_->set_progress(65);

    rule_patterns_ =
        setup_.fetch_rules ? setup_.fetch_rules(settings_) : std::vector<std::string>();
    if (rule_patterns_.empty()) {
        loading_window_->set_status(QString::fromUtf8(kRulesFailed));
        messages_.inform(ui::kNoticeCaption, kRulesFailed);
        return false;
    }
    window.collect_page()->set_rule_patterns(rule_patterns_);

    window.apply_final_size();
    skin_.detach_ex(window.navigation_host());
    loading_window_->set_progress(85);
    window.build_navigation_bar();
    window.config_page()->load();
    tray_.install(&window, window.windowTitle(), window.system_menu());

    loading_window_->set_progress(100);
    QTimer::singleShot(setup_.closing_pause_ms, this, &Application::finish_startup);
    return true;
}

void Application::finish_startup() {
    loading_window_->close();
    loading_window_.reset();
    main_window_->show();
    emit startupFinished();
}

}  // namespace picmove::app
