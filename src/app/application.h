#pragma once

// The program: its windows, the shared state they work on, and the start-up sequence that brings
// them up in order.

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tray_icon.h"
#include "config/moving_options.h"
#include "config/settings.h"
#include "ledger/upload_ledger.h"
#include "ui/bridge/package_file_chooser.h"
#include "ui/bridge/user_messages.h"
#include "ui/skin/skin.h"

namespace picmove::net {
class Network;
}  // namespace picmove::net

namespace picmove::imagespace {
class ImageSpaceUpload;
class PictureUploader;
class ProtectionCheck;
class Session;
}  // namespace picmove::imagespace

namespace picmove::service {
class RuleService;
}  // namespace picmove::service

namespace picmove::ui {
class ImageSpaceLogin;
class LoadingWindow;
class MainWindow;
}  // namespace picmove::ui

namespace picmove::app {

struct ApplicationSetup {
    std::filesystem::path options_file;
    // The per-user cookie store; empty: cookies live in memory for this run, and the log does
    // not say so, as it does for a store that cannot be written.
    std::filesystem::path cookie_jar;
    // Replaces the fetch from the rule service (tests that are not about the service); the
    // program does not start without a rule.
    std::function<std::vector<std::string>(const config::Settings&)> fetch_rules;
    // Replace the message boxes and the open-file dialog (tests answer through them).
    ui::UserMessages* messages = nullptr;
    ui::PackageFileChooser* chooser = nullptr;
    // Ends the program after "确 定" in the exit confirmation; leaves the event loop unless
    // replaced.
    std::function<void()> end_program;
    // Where the login browser keeps its profile; empty: the browser engine's own place.
    QString login_profile_folder;
    // How long the full progress bar stays before the loading window closes.
    int closing_pause_ms = 300;
    // The package named on the command line: opened once the window shows.
    QString package;
};

class Application final : public QObject {
    Q_OBJECT

  public:
    explicit Application(ApplicationSetup setup);
    ~Application() override;

    // The start-up sequence up to the loading window's last pause; startupFinished follows with
    // the main window visible. False when the program must end because no rule arrived. Windows
    // keep handling their events while the rules are fetched.
    bool start();

    ui::MainWindow& main_window() { return *main_window_; }
    ui::LoadingWindow* loading_window() { return loading_window_.get(); }
    TrayIcon& tray() { return tray_; }
    config::LiveOptions& options() { return options_; }
    const config::Settings& settings() const { return settings_; }
    const std::vector<std::string>& rule_patterns() const { return rule_patterns_; }
    // The rule service's base address ("http://host:port/move"), known after start().
    const std::string& service_base() const { return service_base_; }
    net::Network& network() { return *network_; }
    // The seller's image-space session, and the login window that captures it.
    imagespace::Session& image_space_session() { return *session_; }
    ui::ImageSpaceLogin& image_space_login() { return *login_; }

    // A package for the window (from a later start, or the command line): the window comes to
    // the front and opens it as "选择" and "添加到列表" would; an empty one only brings the
    // window forward. Before the window shows, the last one waits for it.
    void open_package(const QString& package);

  signals:
    void startupFinished();

  private:
    void connect_image_space();
    bool log_in_to_image_space();
    void log_unsaved_logins();
    void open_upload_ledger();
    void set_service_addresses();
    std::vector<std::string> fetch_rules();
    std::vector<std::string> fetch_rules_off_window_thread();
    void open_instructions();
    void finish_startup();

    ApplicationSetup setup_;
    bool started_ = false;
    QString waiting_package_;
    ui::MessageBoxes message_boxes_;
    ui::PackageFileDialog file_dialog_;
    ui::UserMessages& messages_;
    config::LiveOptions options_;
    config::Settings settings_;
    std::vector<config::SettingProblem> setting_problems_;
    // An options file that exists but gave nothing: the log says so once the window shows.
    bool options_yield_nothing_ = false;
    std::vector<std::string> rule_patterns_;
    std::string service_base_;
    std::unique_ptr<service::RuleService> embedded_service_;
    std::unique_ptr<net::Network> network_;
    // The ledger of uploads beside the cookie store; it outlives the upload step that uses it.
    std::optional<ledger::UploadLedger> uploads_;
    // What the log says of the ledger once the window shows; empty: nothing.
    std::string ledger_line_;
    // One session, protection check and uploader for the process: the item id of the checks
    // and the pace of the uploads hold across runs.
    std::unique_ptr<imagespace::Session> session_;
    std::unique_ptr<imagespace::PictureUploader> uploader_;
    std::unique_ptr<imagespace::ProtectionCheck> protection_check_;
    std::unique_ptr<imagespace::ImageSpaceUpload> upload_step_;
    ui::Skin skin_;
    std::unique_ptr<ui::MainWindow> main_window_;
    std::unique_ptr<ui::ImageSpaceLogin> login_;
    std::unique_ptr<ui::LoadingWindow> loading_window_;
    TrayIcon tray_;
};

}  // namespace picmove::app
