/*
 * Turns a run report into a sortable, filterable table in a window of its own. The constructor
 * builds an empty table; show_report then hands the report to ReportModel, which converts its
 * lines to Qt strings once and counts the failures. Between model and table sits a proxy that
 * sorts and filters by asking the model for two private roles, so the stored lines keep the
 * report's order. The totals under the table come from the model, not from the proxy.
 */
#include "ui/windows/report_window.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <vector>

#include "ui/bridge/desktop_opener.h"
#include "ui/bridge/qt_text.h"
#include "ui/widgets/artwork.h"
#include "ui/widgets/controls.h"

namespace picmove::ui {

namespace {

namespace column = engine::report_column;

// The text of a cell, except in the number column, which gives an integer: 9 then sorts before 10,
// where as text "10" would come first.
constexpr int kSortRole = Qt::UserRole + 1;
// "1" for a line whose picture failed, empty for the others.
constexpr int kFailedRole = Qt::UserRole + 2;
constexpr int kColumns = static_cast<int>(engine::kReportHeadings.size());
// The last column takes the rest of the width.
constexpr std::array<int, engine::kReportHeadings.size() - 1> kWidths = {48, 280, 110, 100, 220};

}  // namespace

// The report's lines as the table shows them: one line of text a cell (the whole text in its tip),
// the number sorting as a number, failed lines in the colour of failures.
class ReportModel final : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces all lines at once. The change stands between beginResetModel and endResetModel so
    // that the proxy drops its row mapping and builds it anew with the sort and filter already
    // set.
    void take(const engine::RunReport& report) {
        beginResetModel();
        lines_.clear();
        lines_.reserve(report.lines.size());
        failed_count_ = 0;
        for (const engine::ReportLine& line : report.lines) {
            Line& shown = lines_.emplace_back();
            // fields has one place for each heading, so a line must not bring more fields than
            // there are headings.
            std::ranges::transform(line, shown.fields.begin(),
                                   [](const std::string& field) { return qt_text(field); });
            bool is_number = false;
            shown.number = shown.fields[column::number].toLongLong(&is_number);
            // toLongLong gives 0 when it fails; -1 keeps such a line apart from a real 0 and puts
            // it before the numbered lines in ascending order.
            if (!is_number) {
                shown.number = -1;
            }
            shown.failed = engine::is_failed_line(line);
            failed_count_ += shown.failed ? 1 : 0;
        }
        endResetModel();
    }

    int failed_count() const { return failed_count_; }

    // Lines have no children: a valid parent gets 0, and the count belongs to the invalid root
    // index.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(lines_.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : kColumns;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) {
            return {};
        }
        const Line& line = lines_[static_cast<std::size_t>(index.row())];
        const QString& field = line.fields[static_cast<std::size_t>(index.column())];
        switch (role) {
            case Qt::DisplayRole: {
                QString one_line = field;
                // The pair goes first, so that a Windows line break becomes one space and not two:
                // "a\r\nb" shows as "a b".
                one_line.replace(QLatin1String("\r\n"), QLatin1String(" "));
                one_line.replace(QLatin1Char('\r'), QLatin1Char(' '));
                one_line.replace(QLatin1Char('\n'), QLatin1Char(' '));
                return one_line;
            }
            case Qt::ToolTipRole:
                return field.isEmpty() ? QVariant() : QVariant(field);
            case Qt::ForegroundRole:
                return line.failed ? QVariant(failure_colour()) : QVariant();
            // The answer is the same for every column, so the filter works whichever column the
            // proxy looks at.
            case kFailedRole:
                return line.failed ? QStringLiteral("1") : QString();
            case kSortRole:
                return static_cast<std::size_t>(index.column()) == column::number
                           ? QVariant(line.number)
                           : QVariant(field);
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
            section >= kColumns) {
            return {};
        }
        return qt_text(engine::kReportHeadings[static_cast<std::size_t>(section)]);
    }

    // Read, never edited.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

  private:
    struct Line {
        std::array<QString, engine::kReportHeadings.size()> fields;
        qlonglong number = -1;
        bool failed = false;
    };

    std::vector<Line> lines_;
    int failed_count_ = 0;
};

ReportWindow::ReportWindow(std::filesystem::path file, DesktopOpener& opener, QWidget* parent)
    : QWidget(parent, Qt::Window), file_(std::move(file)), opener_(opener) {
    setObjectName(QStringLiteral("reportWindow"));
    // Closing deletes the window, so it must be made with new, and a pointer kept elsewhere
    // dangles after the close unless it is guarded.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("搬家报告 - ") +
                   QString::fromStdU16String(file_.filename().u16string()));
    setWindowIcon(program_icon());

    model_ = new ReportModel(this);
    shown_ = new QSortFilterProxyModel(this);
    shown_->setSourceModel(model_);
    shown_->setSortRole(kSortRole);
    shown_->setFilterRole(kFailedRole);

    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("reportTable"));
    table_->setFont(simsun(12));
    table_->setModel(shown_);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    // The cut falls in the middle, so both the start and the end of a long text stay readable.
    table_->setTextElideMode(Qt::ElideMiddle);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    // Measured after setFont, since the row height follows the table's font: a font 16 pixels high
    // gives rows of 24.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
    for (std::size_t section = 0; section < kWidths.size(); ++section) {
        table_->setColumnWidth(static_cast<int>(section), kWidths[section]);
    }
    table_->setSortingEnabled(true);
    // Enabling sorting already sorts by whatever the header holds at that moment; this call sets
    // the order the window opens with.
    table_->sortByColumn(static_cast<int>(column::number), Qt::AscendingOrder);

    only_failed_ = new QCheckBox(QStringLiteral("只看失败的图片"), this);
    only_failed_->setObjectName(QStringLiteral("onlyFailed"));
    connect(only_failed_, &QCheckBox::toggled, this, &ReportWindow::show_only_failed);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("reportSummary"));
    open_folder_ = new QPushButton(QStringLiteral("打开报告所在文件夹"), this);
    open_folder_->setObjectName(QStringLiteral("openReportFolder"));
    connect(open_folder_, &QPushButton::clicked, this, [this] {
        // For C:/data/run.csv this opens C:/data. A bare file name would have an empty parent
        // path, hence the absolute path the constructor needs.
        opener_.open(
            QUrl::fromLocalFile(QString::fromStdU16String(file_.parent_path().u16string())));
    });

    auto* foot = new QHBoxLayout;
    foot->addWidget(only_failed_);
    foot->addSpacing(16);
    foot->addWidget(summary_);
    foot->addStretch(1);
    foot->addWidget(open_folder_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(foot);
    resize(1000, 540);
}

ReportWindow::~ReportWindow() = default;

// The counts are read after take, so they belong to the new report. With 120 lines and 3 failures
// the label says 120 and 3, even while the filter shows just the 3.
void ReportWindow::show_report(const engine::RunReport& report) {
    model_->take(report);
    summary_->setText(QStringLiteral("共 %1 个图片地址，其中失败 %2 个")
                          .arg(model_->rowCount({}))
                          .arg(model_->failed_count()));
}

// The pattern is matched against kFailedRole: "1" keeps the failed lines, and an empty pattern
// matches every line, which switches the filter off.
void ReportWindow::show_only_failed(bool only) {
    shown_->setFilterFixedString(only ? QStringLiteral("1") : QString());
}

}  // namespace picmove::ui
