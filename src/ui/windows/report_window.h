#pragma once

// "搬家报告 - <file name>": a run report as a table that is only read. Its lines sort by any
// column (the number as a number), "只看失败的图片" keeps the pictures that failed, and a button
// opens the folder that holds the report. The report is shown here rather than by the desktop's
// program for CSV files: where that program is picmove itself, the report would be listed as a
// package.

#include <QWidget>
#include <filesystem>

#include "engine/report/run_report_reading.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace picmove::ui {

class DesktopOpener;
class ReportModel;

class ReportWindow final : public QWidget {
    Q_OBJECT

  public:
    // file: absolute.
    ReportWindow(std::filesystem::path file, DesktopOpener& opener, QWidget* parent = nullptr);
    ~ReportWindow() override;

    // The lines of the file, shown anew when it was read again; the order and filter chosen stay.
    void show_report(const engine::RunReport& report);

    const std::filesystem::path& file() const { return file_; }
    QTableView* table() const { return table_; }
    QCheckBox* only_failed_box() const { return only_failed_; }
    QPushButton* folder_button() const { return open_folder_; }
    QLabel* summary_label() const { return summary_; }

  private:
    void show_only_failed(bool only);

    std::filesystem::path file_;
    DesktopOpener& opener_;
    ReportModel* model_;
    QSortFilterProxyModel* shown_;
    QTableView* table_;
    QCheckBox* only_failed_;
    QLabel* summary_;
    QPushButton* open_folder_;
};

}  // namespace picmove::ui
