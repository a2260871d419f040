#pragma once

// Page "采集": choosing the data package, listing its picture addresses into the address list,
// the list's own actions, the run buttons (see RunControls) and the log box.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "config/moving_options.h"
#include "package/package_listing.h"
#include "package/package_place.h"
#include "ui/windows/package_state.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QUrl;

namespace picmove::net {
class Network;
}

namespace picmove::ui {

class AddressListView;
class LogBox;
class PackageFileChooser;
class PicturePreview;
class PreviewLoader;
class PreviewSplitter;
class RunControls;
class UserMessages;

class CollectPage final : public QWidget {
    Q_OBJECT

  public:
    // The options file keeps the width the seller gives the preview.
    CollectPage(const config::OptionsView& options, UserMessages& messages,
                PackageFileChooser& chooser, net::Network& network,
                const std::filesystem::path& options_file, QWidget* parent = nullptr);
    // Stops a listing in progress and waits for it.
    ~CollectPage() override;

    void set_rule_patterns(std::vector<std::string> patterns);
    // Opens web addresses; the system's default browser unless replaced.
    void set_url_opener(std::function<void(const QUrl&)> opener);

    // "选择".
    void choose_package();
    // A package named outside the page: chosen and listed as "选择" and "添加到列表" would.
    // While a listing or a run goes on the page keeps its package, and a notice that does not
    // hold the window tells the seller to open the new one afterwards; so does a path that is no
    // package file (missing, a folder, a picture), and the page keeps the package it has.
    void open_package(const QString& file);
    // "添加到列表": lists off the window's thread; listingFinished follows.
    void add_to_list();
    bool listing() const { return listing_; }
    // Closing the program: a listing in progress ends at its next address and lists nothing;
    // listingFinished follows.
    void stop_listing();

    void exclude_selected_rows();
    void exclude_all_rows();
    void copy_current_address();
    void open_current_address();

    // Shortens the log box where cover, a control of the window over the page's foot, would hide
    // its lowest lines: the newest log line is the one the seller reads.
    void keep_log_box_clear_of(const QWidget* cover);

    LogBox* log_box() const { return log_box_; }
    RunControls& run_controls() const { return *run_controls_; }
    AddressListView* address_list() const { return address_list_; }
    QMenu* list_menu() const { return list_menu_; }
    PicturePreview* preview() const { return preview_; }
    const PackageState& package() const { return package_; }

  signals:
    void listingFinished(int row_count);
    // The hidden "pms" button was clicked: the run has finished.
    void completionRequested();

  private:
    void build_run_area(QWidget* area, const std::filesystem::path& options_file);
    void build_list_menu();
    // The path box and place take file; false when it is no package name.
    bool take_package(const QString& file);
    // The notice that file is not opened, and why.
    void refuse_package(std::string_view reason, const QString& file);
    void set_listing(bool on);
    void finish_listing(std::vector<std::string> rows, package::ListingResult result);
    void show_row_count();
    // The preview shows the one row the seller selected, while the list takes selections.
    void show_preview();
    bool eventFilter(QObject* watched, QEvent* event) override;

    const config::OptionsView& options_;
    UserMessages& messages_;
    PackageFileChooser& chooser_;
    std::function<void(const QUrl&)> open_url_;
    std::vector<std::string> rule_patterns_;
    PackageState package_;

    QLineEdit* path_box_;
    QPushButton* choose_button_;
    QPushButton* list_button_;
    AddressListView* address_list_ = nullptr;
    QLabel* count_label_ = nullptr;
    QPushButton* exclude_button_ = nullptr;
    QPushButton* start_button_ = nullptr;
    QPushButton* pause_button_ = nullptr;
    QPushButton* stop_button_ = nullptr;
    QPushButton* completion_button_ = nullptr;
    LogBox* log_box_;
    QMenu* list_menu_ = nullptr;
    RunControls* run_controls_ = nullptr;
    PicturePreview* preview_ = nullptr;
    PreviewSplitter* splitter_ = nullptr;
    PreviewLoader* preview_loader_ = nullptr;
    // The row text the preview shows or loads; empty while it is hidden.
    std::string previewed_row_;

    bool listing_ = false;
    std::jthread listing_thread_;
};

}  // namespace picmove::ui
