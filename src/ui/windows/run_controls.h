#pragma once

// The run buttons of the "采集" page: "开始处理" starts a processing run over the address list,
// "暂停"/"继续" halts and releases its workers, "停止" asks whether to save what is finished.
// Finished rows are selected in the list as they finish; at the end the finished rows leave the
// list and the hidden "pms" button opens the completion window, which this fills in. While a run
// lasts its progress goes to the status bar.
//
// The window's work must not grow with the rows already finished: finished rows are gathered and
// shown together once per refresh, in one change of the list's selection.

#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/moving_options.h"
#include "engine/rewrite/package_text.h"
#include "engine/run/processing_run.h"
#include "engine/run/run_observer.h"
#include "engine/run/upload_step.h"
#include "ui/bridge/queued_run_observer.h"
#include "ui/widgets/selected_rows.h"

class QLineEdit;
class QPushButton;

namespace picmove::net {
class Network;
}

namespace picmove::ui {

class AddressListView;
class CompletionWindow;
class LogBox;
class UserMessages;
struct PackageState;

// The controls of the page that a run reads and switches.
struct RunPageControls {
    QPushButton* start;       // "开始"
    QPushButton* pause;       // "暂停按钮"
    QPushButton* stop;        // "停止按钮"
    QPushButton* list;        // "添加到列表"
    QPushButton* choose;      // "添加到列表2"
    QPushButton* exclude;     // "按钮6"
    QPushButton* completion;  // "pms"
    AddressListView* rows;    // "超级列表框1"
    QLineEdit* path_box;      // "编辑框3"
    LogBox* log;              // "编辑框2"
};

inline constexpr const char* kStopCaption = "是否将已完成的工作保存！";
inline constexpr const char* kStopQuestion =
    "点< 是 >---中止并保存已完成的工作！\r\n\r\n点< 否 >---直接中止！\r\n\r\n"
    "点<取消>---不中止返回继续处理！";

// Followed by the reason.
inline constexpr const char* kPackageNotSaved = "文件保存失败！";

// "查看报告" after a run whose report could not be written, followed by the reason.
inline constexpr const char* kReportNotWritten = "这次处理的搬家报告没有写成：";

// Why "开始处理" does not start a run.
inline constexpr const char* kListPackageAgain =
    "待处理数据包已更换、改动或无法读取，请重新点“添加到列表”后再开始处理！";
inline constexpr const char* kPackageTextAfterZero =
    "这个数据包在零字节之后还有内容，无法完整读取；为免丢失数据，不能处理和保存这个数据包！";

class RunControls final : public QObject {
    Q_OBJECT

  public:
    // network is what the pictures come through; remove_rows takes rows out of the list by
    // their positions and refreshes the picture count.
    RunControls(const RunPageControls& controls, PackageState& package,
                const config::OptionsView& options, UserMessages& messages, net::Network& network,
                std::function<void(const std::vector<int>&)> remove_rows,
                QObject* parent = nullptr);
    // Stops a run that still goes on, without saving, and waits for its workers.
    ~RunControls() override;

    // The login window for a run that uploads: false when the seller cancels it.
    void set_login(std::function<bool()> login);
    // The upload step and the deletion of protected pictures of the image-space client.
    void set_hooks(engine::RunHooks hooks);
    // "开始处理".
    void start();
    // "暂停" or "继续", as the caption says.
    void pause_or_continue();
    // "停止".
    void stop();

    // Writes the figures of the last run into a completion window that has just opened.
    void fill_completion_window(CompletionWindow* window);

    bool running() const { return running_; }

  signals:
    // The status bar's progress line.
    void progressChanged(const QString& text);
    // The run is over and the controls are back as they were before it.
    void runEnded();
    // "查看报告" of a run whose report was written: the report's file.
    void reportRequested(const QString& file);

  private:
    // The marketplace no longer takes the login: the login window opens over the paused run.
    void log_in_again();
    void add_finished_rows(const std::vector<int>& run_positions);
    void forget_removed_rows(const std::vector<int>& removed);
    void forget_all_rows();
    void refresh();
    void show_finished_rows();
    void end_run(engine::RunEnd end);
    std::vector<std::pair<int, std::string>> failure_reasons(
        const engine::RowReports& reports, const std::vector<int>& finished) const;
    void set_running(bool running);
    void show_progress();
    void open_report(const Result<std::filesystem::path>& report);

    RunPageControls controls_;
    PackageState& package_;
    const config::OptionsView& options_;
    UserMessages& messages_;
    net::Network& network_;
    std::function<void(const std::vector<int>&)> remove_rows_;
    std::function<bool()> login_;
    engine::RunHooks hooks_;

    QueuedRunObserver observer_;
    std::unique_ptr<engine::PackageText> package_text_;
    std::unique_ptr<engine::ProcessingRun> run_;
    bool running_ = false;
    bool stopping_ = false;
    // Where each row of the run now stands in the list (-1: removed), so that rows excluded
    // while the run lasts do not make later rows select the wrong line.
    std::vector<int> list_position_;
    // The rows of the run that finished, by their position in the run: they, and only they, leave
    // the list at its end.
    std::vector<int> finished_in_run_;
    // What the list's selection is to be while the run lasts, and whether the list shows it yet.
    SelectedRows finished_rows_;
    bool finished_rows_shown_ = true;
    // The last run's end without the reports of its rows: the counts and paths that the
    // completion window shows.
    std::optional<engine::RunEnd> last_end_;
    QTimer refresh_timer_;
};

}  // namespace picmove::ui
