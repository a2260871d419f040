#include "app/application.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <atomic>
#include <thread>

#include "base/text/path_text.h"
#include "config/moving_config.h"
#include "engine/run/network_limits.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"
#include "imagespace/upload/image_space_upload.h"
#include "imagespace/upload/picture_upload.h"
#include "imagespace/upload/protection_check.h"
#include "net/cookie_store.h"
#include "net/network.h"
#include "rules/rule_fetch.h"
#include "rules/rule_list.h"
#include "service/rule_service.h"
#include "ui/bridge/desktop_opener.h"
#include "ui/widgets/log_box.h"
#include "ui/windows/collect_page.h"
#include "ui/windows/config_page.h"
#include "ui/windows/help_page.h"
#include "ui/windows/image_space_login.h"
#include "ui/windows/loading_window.h"
#include "ui/windows/main_window.h"
#include "ui/windows/run_controls.h"
#include "ui/windows/start_page.h"

namespace picmove::app {
namespace {

constexpr const char* kRulesFailed = "预定信息 加载失败，请重新启动--";

QUrl web_address(const std::string& address) {
    return QUrl(QString::fromStdString(address));
}

}  // namespace

Application::Application(ApplicationSetup setup)
    : setup_(std::move(setup)),
      waiting_package_(setup_.package),
      messages_(setup_.messages != nullptr ? *setup_.messages : message_boxes_) {
    if (!setup_.end_program) {
        setup_.end_program = [] { QCoreApplication::exit(0); };
    }
    ui::PackageFileChooser& chooser = setup_.chooser != nullptr
                                          ? *setup_.chooser
                                          : static_cast<ui::PackageFileChooser&>(file_dialog_);
    // The network's certificate authorities and limits come from the settings, and the window's
    // runs need the network from their first start.
    options_yield_nothing_ = config::options_file_yields_nothing(setup_.options_file);
    config::SettingsReading reading = config::load_settings(setup_.options_file);
    settings_ = std::move(reading.settings);
    setting_problems_ = std::move(reading.problems);
    net::NetworkSettings network = engine::network_settings(settings_);
    network.cookie_jar = setup_.cookie_jar;
    network_ = std::make_unique<net::Network>(std::move(network));
    main_window_ = std::make_unique<ui::MainWindow>(ui::MainWindowServices{
        options_, messages_, chooser, skin_, *network_, setup_.options_file});
    connect_image_space();
    // "确 定" ends the program at once, whatever runs.
    connect(main_window_.get(), &ui::MainWindow::exitConfirmed, this,
            [this] { setup_.end_program(); });
    connect(main_window_->start_page(), &ui::StartPage::instructionsRequested, this,
            &Application::open_instructions);
}

// The login window goes before the main window it belongs to, and the runs' workers (joined with
// the main window) before the upload step they use.
Application::~Application() {
    login_.reset();
    main_window_.reset();
}

void Application::connect_image_space() {
    const imagespace::Marketplace market = imagespace::marketplace_of(settings_);
    session_ = std::make_unique<imagespace::Session>();
    uploader_ = std::make_unique<imagespace::PictureUploader>(*network_, market);
    protection_check_ = std::make_unique<imagespace::ProtectionCheck>(*network_, market, *session_);
    upload_step_ = std::make_unique<imagespace::ImageSpaceUpload>(
        *network_, market, *session_, *uploader_, *protection_check_, options_);
    login_ = std::make_unique<ui::ImageSpaceLogin>(
        ui::LoginServices{*network_, market, *session_, messages_,
                          std::filesystem::path(settings_.ca_bundle), setup_.login_profile_folder});
    open_upload_ledger();
    ui::RunControls& run = main_window_->collect_page()->run_controls();
    run.set_hooks(engine::RunHooks{upload_step_.get()});
    run.set_login([this] { return log_in_to_image_space(); });
}

bool Application::log_in_to_image_space() {
    login_->show_modal(main_window_.get());
    // A cancel leaves the session as it was; at a start it means no run.
    const bool cancelled = session_->login_cancelled();
    // Cleared once read, so one cancel stops one start and does not carry over to the next.
    session_->clear_login_cancelled();
    return !cancelled;
}

bool Application::start() {
    ui::MainWindow& window = *main_window_;
    const QByteArray skin_data = ui::skin_resource();
    skin_.attach_res(skin_data.constData(), static_cast<std::size_t>(skin_data.size()), nullptr, 0,
                     0, 0);
    skin_.set_title_menu_bar(&window, 1, 22, 0, 15);
    skin_.adjust_hsv(0, -14, 10);

    loading_window_ = std::make_unique<ui::LoadingWindow>();
    loading_window_->show();

    set_service_addresses();

    loading_window_->set_status(QStringLiteral("正在连接服务器--"));
    QCoreApplication::processEvents();
    loading_window_->set_status(QStringLiteral("正在加载预定信息--"));
    loading_window_->set_progress(65);

    rule_patterns_ = fetch_rules_off_window_thread();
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
    if (options_yield_nothing_) {
        window.collect_page()->log_box()->append_line("  配置文件无法读取，各项设置使用默认值：" +
                                                      base::utf8_of(setup_.options_file) + "\r\n");
    }
    for (const config::SettingProblem& problem : setting_problems_) {
        window.collect_page()->log_box()->append_line("  " + config::problem_text(problem) +
                                                      "，使用默认值 " +
                                                      std::to_string(problem.fallback) + "\r\n");
    }
    log_unsaved_logins();
    if (!ledger_line_.empty()) {
        window.collect_page()->log_box()->append_line(ledger_line_);
    }
    tray_.install(&window, window.windowTitle(), window.system_menu());

    loading_window_->set_progress(100);
    QTimer::singleShot(setup_.closing_pause_ms, this, &Application::finish_startup);
    return true;
}

// The ledger lives beside the cookie store, where picmove-cli finds it too. One that cannot be
// used leaves every run uploading as before; the log says why once the window shows.
void Application::open_upload_ledger() {
    if (setup_.cookie_jar.empty()) {
        return;
    }
    const std::filesystem::path file = setup_.cookie_jar.parent_path() / "uploads.sqlite";
    Result<ledger::UploadLedger> opened = ledger::UploadLedger::open(file);
    if (!opened) {
        ledger_line_ =
            "  上传记录无法使用（" + opened.reason() + "），以前上传过的图片也会重新上传\r\n";
        return;
    }
    if (const auto& aside = opened->set_aside()) {
        ledger_line_ =
            "  上传记录文件已损坏，已移到 " + base::utf8_of(*aside) + "，重新开始记录\r\n";
    }
    uploads_.emplace(std::move(*opened));
    // Without reuse_uploads the runs take nothing from the ledger, but still record what they
    // upload, for the runs after.
    upload_step_->use_ledger(&*uploads_, settings_.account_cookie, settings_.reuse_uploads != 0);
}

// A login that cannot reach the jar still serves this run, but the seller logs in again at the
// next start and picmove-cli never sees it: that is worth a line before the first run.
void Application::log_unsaved_logins() {
    if (setup_.cookie_jar.empty()) {
        return;
    }
    if (const Result<> jar = network_->cookie_store().file_ok(); !jar) {
        main_window_->collect_page()->log_box()->append_line(
            "  登录信息无法保存到 " + base::utf8_of(setup_.cookie_jar) + "：" + jar.reason() +
            "，图片空间的登录只在本次运行中有效\r\n");
    }
}

void Application::set_service_addresses() {
    service_base_ = settings_.service_base;
    while (!service_base_.empty() && service_base_.back() == '/') {
        service_base_.pop_back();
    }
    if (service_base_.empty()) {
        // No service configured: the one built into the program answers on a loopback port.
        embedded_service_ = std::make_unique<service::RuleService>(
            service::default_service_content(settings_.image_host));
        // Port 0 lets the system pick a free port, so the address is known only after the start.
        // If the start fails, service_base_ stays empty and the pages get no address.
        if (embedded_service_->start("127.0.0.1", 0)) {
            service_base_ = embedded_service_->base_address();
        }
    }
    if (!service_base_.empty()) {
        main_window_->start_page()->news_view()->setUrl(
            web_address(service::news_page_address(service_base_)));
        main_window_->help_page()->help_view()->setUrl(
            web_address(service::help_page_address(service_base_)));
    }
}

// Runs on the worker thread, so neither this nor a replacement in the setup may touch widgets. The
// replacement is asked first and therefore works without a service address.
std::vector<std::string> Application::fetch_rules() {
    if (setup_.fetch_rules) {
        return setup_.fetch_rules(settings_);
    }
    if (service_base_.empty()) {
        return {};
    }
    return rules::rule_patterns(
        rules::fetch_rule_list(*network_, service_base_, settings_.client_id).entries);
}

std::vector<std::string> Application::fetch_rules_off_window_thread() {
    // A remote service may take many seconds to answer; the loading window keeps painting
    // meanwhile. Nothing else reads the settings or uses the network until the rules are here.
    std::vector<std::string> rules;
    // Set only after the rules are written, so the window thread reads them once it sees true.
    std::atomic<bool> fetched{false};
    QEventLoop waiting;
    // Declared last, so it is destroyed and joined first: the worker still posts to the event loop
    // after setting the flag. The queued quit is handled inside exec(), even when the fetch ends
    // before exec() begins.
    std::jthread fetch([&] {
        rules = fetch_rules();
        fetched = true;
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The program may be told to end meanwhile, which leaves every event loop; the fetch is
    // waited for all the same.
    while (!fetched) {
        waiting.exec();
    }
    return rules;
}

void Application::open_instructions() {
    if (service_base_.empty()) {
        return;
    }
    main_window_->desktop_opener()->open(
        web_address(service::instructions_page_address(service_base_)));
}

void Application::finish_startup() {
    loading_window_->close();
    loading_window_.reset();
    main_window_->show();
    started_ = true;
    if (!waiting_package_.isEmpty()) {
        main_window_->open_package(waiting_package_);
        waiting_package_.clear();
    }
    emit startupFinished();
}

void Application::open_package(const QString& package) {
    if (!started_) {
        if (!package.isEmpty()) {
            waiting_package_ = package;
        }
        return;
    }
    // Hidden into the tray or minimized, the window comes back as the tray icon brings it.
    main_window_->setWindowState(main_window_->windowState() & ~Qt::WindowMinimized);
    main_window_->show();
    main_window_->raise();
    main_window_->activateWindow();
    if (!package.isEmpty()) {
        main_window_->open_package(package);
    }
}

}  // namespace picmove::app
