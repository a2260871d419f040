/*
 * Keeps the rows as stored bytes and, in two parallel vectors sorted by position, the reasons of
 * the rows that failed. The view passes edits to the model, which brackets each change of rows
 * with Qt's begin and end calls, and then sets the column widths anew where reasons may have come
 * or gone. Removal first turns the selection into positions as they will be afterwards, then
 * changes the model, selects again and signals last, so a listener finds rows, reasons and
 * selection already in step.
 */
#include "ui/address_list_view.h"

#include <QHeaderView>
#include <algorithm>
#include <numeric>

#include "text/encoding.h"
#include "ui/controls.h"
#include "ui/qt_text.h"

namespace picmove::ui {
namespace {

// The most runs that are removed one by one: 16 runs still go singly, 17 reset the model.
constexpr std::size_t kFewRuns = 16;

// The values are the view's section numbers, and column_count must stay last because it serves as
// the number of columns.
enum Column { address_column = 0, reason_column, moved_address_column, column_count };

// Fixed widths for a list without any failure reason; with reasons the two columns share the
// viewport instead.
constexpr int kAddressWidth = 560;
constexpr int kReasonWidth = 320;
// Of the width the rows are shown in, the address column's share beside the reasons.
constexpr int kAddressShareBesideReasons = 290;
constexpr int kShares = 560;

}  // namespace

// A valid parent is a row, and rows have no children here; without the 0 the tree view would find
// the whole list again beneath each row.
int AddressListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AddressListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column_count;
}

QVariant AddressListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    // A binary search over the failed rows alone, cheap enough to repeat for each role the view
    // asks about.
    const std::string* reason = reason_at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == address_column) {
                return qt_text(text::gbk_to_utf8(rows_[static_cast<std::size_t>(index.row())]));
            }
            if (index.column() == reason_column && reason != nullptr) {
                return qt_text(*reason);
            }
            return {};
        case Qt::ForegroundRole:
            return reason != nullptr ? QVariant(failure_colour()) : QVariant();
        case Qt::ToolTipRole:
            // The reason column lies right of a wide address column: the reason also shows over
            // the address the seller is looking at.
            return reason != nullptr ? QVariant(qt_text(*reason)) : QVariant();
        default:
            return {};
    }
}

QVariant AddressListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
        case address_column:
            return QStringLiteral("待处理图片地址");
        case reason_column:
            return QStringLiteral("失败原因");
        case moved_address_column:
            return QStringLiteral("下截后地址");
        default:
            return {};
    }
}

void AddressListModel::clear() {
    beginResetModel();
    rows_ = {};
    failed_positions_ = {};
    failure_reasons_ = {};
    endResetModel();
}

// Sorting comes first because reason_at searches by halves. A position outside the current rows is
// dropped, so with an empty list nothing is kept.
void AddressListModel::set_failure_reasons(std::vector<std::pair<int, std::string>> reasons) {
    std::sort(reasons.begin(), reasons.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool had_reasons = !failed_positions_.empty();
    failed_positions_.clear();
    failure_reasons_.clear();
    for (auto& [position, reason] : reasons) {
        if (position >= 0 && position < rowCount()) {
            failed_positions_.push_back(position);
            failure_reasons_.push_back(std::move(reason));
        }
    }
    // Rows that failed before but not now must lose their colour too, hence the look at the old
    // state. An empty list has no valid corner indexes to announce.
    if ((had_reasons || !failed_positions_.empty()) && !rows_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1));
    }
}

std::string AddressListModel::failure_reason(int position) const {
    const std::string* reason = reason_at(position);
    return reason != nullptr ? *reason : std::string();
}

// The pointer leads into failure_reasons_ and holds only until the reasons next change. With
// failed positions {2, 5, 7}, position 5 gives the second reason; position 6 lands on 7, which
// differs, and gives nullptr.
const std::string* AddressListModel::reason_at(int position) const {
    const auto found =
        std::lower_bound(failed_positions_.begin(), failed_positions_.end(), position);
    if (found == failed_positions_.end() || *found != position) {
        return nullptr;
    }
    return &failure_reasons_[static_cast<std::size_t>(found - failed_positions_.begin())];
}

// Expects positions as they were before the removal, ascending. Failed rows {2, 5, 7} with row 5
// removed become {2, -1, 6}; the negative entry is then squeezed out of both vectors, leaving {2,
// 6} with their own reasons.
void AddressListModel::forget_removed_reasons(const std::vector<int>& removed) {
    if (failed_positions_.empty()) {
        return;
    }
    move_up_after_removal(failed_positions_, removed);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < failed_positions_.size(); ++i) {
        if (failed_positions_[i] < 0) {
            continue;
        }
        // Until the first dropped entry both indexes are equal, and a string must not be moved
        // onto itself.
        if (kept != i) {
            failed_positions_[kept] = failed_positions_[i];
            failure_reasons_[kept] = std::move(failure_reasons_[i]);
        }
        ++kept;
    }
    failed_positions_.resize(kept);
    failure_reasons_.resize(kept);
}

// The count arrives separately because the new range must be announced before insert changes
// rows_. insert must add exactly that many rows at the end, or the view and the model disagree.
template <typename Insert>
void AddressListModel::insert_at_end(std::size_t count, Insert insert) {
    // Qt needs a last row not before the first, which an empty insertion cannot give.
    if (count == 0) {
        return;
    }
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(count) - 1);
    insert();
    endInsertRows();
}

void AddressListModel::append(const std::vector<std::string>& rows) {
    insert_at_end(rows.size(), [&] { rows_.insert(rows_.end(), rows.begin(), rows.end()); });
}

void AddressListModel::take(std::vector<std::string>&& rows) {
    // The size is read before the lambda runs, so it is still the full count when the rows are
    // moved out.
    insert_at_end(rows.size(), [&] { package::append_taken(rows_, std::move(rows)); });
}

void AddressListModel::remove(const std::vector<int>& positions) {
    // Positions {3, 4, 5, 9} give the runs (3, 5) and (9, 9). This relies on ascending input
    // without duplicates.
    std::vector<std::pair<int, int>> runs;  // first and last of each run of neighbours
    for (const int position : positions) {
        if (!runs.empty() && runs.back().second + 1 == position) {
            runs.back().second = position;
        } else {
            runs.emplace_back(position, position);
        }
    }
    // A reset makes the view drop its selection and current row; remove_rows of the view puts the
    // selection back.
    if (runs.size() > kFewRuns) {
        beginResetModel();
        forget_removed_reasons(positions);
        std::size_t kept = 0;
        auto gone = positions.begin();
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            if (gone != positions.end() && static_cast<std::size_t>(*gone) == row) {
                ++gone;
                continue;
            }
            rows_[kept] = std::move(rows_[row]);
            ++kept;
        }
        rows_.resize(kept);
        endResetModel();
        return;
    }
    // From the bottom up, so the positions of the runs above stay valid.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const auto [first, last] = *run;
        beginRemoveRows({}, first, last);
        // last is inclusive while erase wants an exclusive end, hence the 1 added.
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        if (!failed_positions_.empty()) {
            std::vector<int> gone(static_cast<std::size_t>(last - first + 1));
            // Run (3, 5) becomes {3, 4, 5}. Since the runs below are already gone and those above
            // untouched, these numbers still match failed_positions_. This happens before
            // endRemoveRows, so the view never pairs a row with another row's reason.
            std::iota(gone.begin(), gone.end(), first);
            forget_removed_reasons(gone);
        }
        endRemoveRows();
    }
}

AddressListView::AddressListView(QWidget* parent) : QTreeView(parent), model_(this) {
    // Comes before the column widths, as the header has no sections to resize until a model is
    // set.
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the view take one row's height for all of them instead of measuring each row of a long
    // list.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fit_columns();
    // Set once here, since fit_columns leaves this column alone.
    header()->resizeSection(moved_address_column, 500);
}

void AddressListView::clear() {
    model_.clear();
    // The reasons went with the rows, so the columns return to their fixed widths.
    fit_columns();
    emit cleared();
}

void AddressListView::append_rows(const std::vector<std::string>& rows) {
    model_.append(rows);
}

void AddressListView::take_rows(std::vector<std::string>&& rows) {
    model_.take(std::move(rows));
}

int AddressListView::row_count() const {
    return model_.rowCount();
}

std::string AddressListView::row_text(int position) const {
    if (position < 0 || position >= row_count()) {
        return {};
    }
    return model_.row(position);
}

void AddressListView::remove_rows(const std::vector<int>& positions) {
    std::vector<int> valid;
    for (const int position : positions) {
        if (position >= 0 && position < row_count()) {
            valid.push_back(position);
        }
    }
    // The model needs ascending, distinct, valid positions: with 10 rows, {7, 3, 3, 99} becomes
    // {3, 7}.
    std::sort(valid.begin(), valid.end());
    valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
    if (valid.empty()) {
        return;
    }
    // Every range of the selection would be moved again for each run of removed rows; the rows
    // that stay selected are selected again afterwards, in one step.
    const std::vector<int> staying = positions_after_removal(selected_positions(), valid);
    selectionModel()->clearSelection();
    model_.remove(valid);
    // The last failed row may have been among those removed, which ends the sharing of the width.
    fit_columns();
    select_only(SelectedRows(staying).ranges());
    emit rowsRemovedAt(valid);
}

void AddressListView::select_row(int position) {
    if (position < 0 || position >= row_count()) {
        return;
    }
    // Adds the row to the selection; rows already selected stay so, and the current row does not
    // move.
    selectionModel()->select(model_.index(position, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

std::vector<int> AddressListView::selected_positions() const {
    // Whole rows are selected, so the ranges say it all; asking row by row would walk every
    // range for every row.
    std::vector<int> positions;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            positions.push_back(row);
        }
    }
    // Ranges follow the order of selecting, not of the rows, so they are sorted for callers that
    // need ascending positions.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

// Ranges that are reversed or reach outside the list are skipped whole, not trimmed. If none is
// left, the selection ends up empty.
void AddressListView::select_only(const std::vector<RowRange>& ranges) {
    QItemSelection selection;
    const int last_column = model_.columnCount() - 1;
    for (const RowRange& range : ranges) {
        if (range.first >= 0 && range.last >= range.first && range.last < row_count()) {
            // Spans all columns, because current_row counts a row as selected only when its whole
            // width is.
            selection.select(model_.index(range.first, 0), model_.index(range.last, last_column));
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Stops at the second distinct row, so a selection of the whole list costs no more than one of two
// rows.
std::optional<int> AddressListView::only_selected_row() const {
    const QItemSelection selection = selectionModel()->selection();
    std::optional<int> only;
    for (const QItemSelectionRange& range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            if (only && *only != row) {
                return std::nullopt;
            }
            only = row;
        }
    }
    return only;
}

void AddressListView::set_failure_reasons(std::vector<std::pair<int, std::string>> reasons) {
    model_.set_failure_reasons(std::move(reasons));
    fit_columns();
}

void AddressListView::fit_columns() {
    if (!model_.has_failure_reasons()) {
        header()->resizeSection(address_column, kAddressWidth);
        header()->resizeSection(reason_column, kReasonWidth);
        return;
    }
    const int shown_width = viewport()->width();
    const int address_width = shown_width * kAddressShareBesideReasons / kShares;
    // The reasons get the remainder, so rounding loses no pixel: a viewport 1000 wide gives 1000 *
    // 290 / 560 = 517 for addresses and 483 for reasons.
    header()->resizeSection(address_column, address_width);
    header()->resizeSection(reason_column, shown_width - address_width);
}

// The scroll area hands the viewport's resizes here too: rows that bring a scroll bar narrow it.
void AddressListView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    fit_columns();
}

std::string AddressListView::failure_reason(int position) const {
    return model_.failure_reason(position);
}

// The row with the focus counts only while it is selected, as deselecting it can leave the focus
// there. Otherwise the topmost selected row stands in, and -1 means nothing is selected.
int AddressListView::current_row() const {
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row())) {
        return current.row();
    }
    const std::vector<int> selected = selected_positions();
    return selected.empty() ? -1 : selected.front();
}

}  // namespace picmove::ui
