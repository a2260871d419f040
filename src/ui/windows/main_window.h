#pragma once

// The main window: navigation bar host, step label, the four pages, status bar, the menus, and the
// window-level behaviour (the navigation command, the close box that only hides, the exit
// confirmation, the completion window, the report windows).

#include <QMainWindow>
#include <filesystem>

#include "config/moving_options.h"

class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;

namespace picmove::net {
class Network;
}

namespace picmove::ui {

class CollectPage;
class CompletionWindow;
class ConfigPage;
class DesktopOpener;
class HelpPage;
class NavigationBar;
class PackageFileChooser;
class Skin;
class StartPage;
class UserMessages;

// What the main window and its pages work with; all of it outlives the window.
struct MainWindowServices {
    config::LiveOptions& options;
    UserMessages& messages;
    PackageFileChooser& chooser;
    Skin& skin;
    net::Network& network;
    std::filesystem::path options_file;
};

inline constexpr const char* kWindowTitle = "栖木坊淘宝图片搬家工具 V" PICMOVE_VERSION;
inline constexpr const char* kStepOneText =
    "第一步：选择待处理的数据包CSV文件。（处理前请手动备份CSV文件或在搬家配置里设置自动备份！）";

class MainWindow final : public QMainWindow {
    Q_OBJECT

  public:
    enum Page { start_page_index = 0, collect_page_index, config_page_index, help_page_index };

    explicit MainWindow(const MainWindowServices& services, QWidget* parent = nullptr);

    // The navigation command: 1 "开始页面", 2 "处理向导", 3 "搬家配置", 4 "使用帮助",
    // 5 "退出系统"; other numbers do nothing.
    void navigate(int item);
    void show_exit_window();
    void show_completion_window();
    // A package from outside the window (the command line, a drop, a later start): the
    // "处理向导" page opens it as "选择" and "添加到列表" would. A run report opens in its
    // report window instead, whatever the page is doing.
    void open_package(const QString& file);
    // The report window of file, made or brought forward with the file read anew; where the
    // file is no report that can be read, a notice says why.
    void open_report(const QString& file);

    // Start-up: the window's final height and the page container's.
    void apply_final_size();
    // Start-up: the navigation bar on its host, calling the navigation command.
    void build_navigation_bar();

    QLabel* navigation_host() const { return navigation_host_; }
    NavigationBar* navigation_bar() const { return navigation_bar_; }
    QMenu* system_menu() const { return system_menu_; }
    StartPage* start_page() const { return start_page_; }
    CollectPage* collect_page() const { return collect_page_; }
    ConfigPage* config_page() const { return config_page_; }
    HelpPage* help_page() const { return help_page_; }
    // Opens pages, files and folders with the desktop's programs, and says when none does.
    DesktopOpener* desktop_opener() const { return opener_; }

  signals:
    // "确 定" in the exit confirmation: the program ends.
    void exitConfirmed();
    // The run fills in the counts.
    void completionWindowOpened(CompletionWindow* window);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void build_menus();
    // The outer height of the window's definition, with the menu bar at its defined height and
    // the pages as tall as they grew.
    void fix_outer_height(int height);
    void build_skin_sliders(QWidget* central);

    Skin& skin_;
    UserMessages& messages_;
    DesktopOpener* opener_;
    QWidget* central_;
    QLabel* navigation_host_;
    NavigationBar* navigation_bar_;
    QLabel* step_label_;
    QTabWidget* pages_;
    QStatusBar* status_bar_;
    StartPage* start_page_;
    CollectPage* collect_page_;
    ConfigPage* config_page_;
    HelpPage* help_page_;
    QMenu* system_menu_ = nullptr;
    int pages_growth_ = 0;
    bool placed_on_screen_ = false;
    int hue_ = 0;
    int saturation_ = 0;
    int brightness_ = 0;
};

}  // namespace picmove::ui
