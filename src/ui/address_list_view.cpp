/*
 * Keeps the row texts in a model and turns the list's operations into changes of that model and of
 * the view's selection. Rows are known by position only, so a removal first puts the positions in
 * order, then saves the selection, changes the model, selects again and tells the listeners.
 * Changes of rows_ stand between the begin and end calls through which Qt keeps the view in step.
 */
#include "ui/address_list_view.h"

#include <QHeaderView>
#include <algorithm>

#include "text/encoding.h"
#include "ui/qt_text.h"

namespace picmove::ui {
namespace {

// The most runs that are removed one by one; above it the model is reset.
constexpr std::size_t kFewRuns = 16;

}  // namespace

int AddressListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a row, and the rows of this flat list have none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AddressListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant AddressListModel::data(const QModelIndex& index, int role) const {
    // The second column has a heading but no texts.
    if (!index.isValid() || index.column() != 0 || role != Qt::DisplayRole) {
        return {};
    }
    return qt_text(text::gbk_to_utf8(rows_[static_cast<std::size_t>(index.row())]));
}

QVariant AddressListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    return section == 0 ? QStringLiteral("待处理图片地址") : QStringLiteral("下截后地址");
}

void AddressListModel::clear() {
    beginResetModel();
    rows_ = {};
    endResetModel();
}

// Announces the new rows before insert() adds them, as Qt requires. The last row is inclusive: 3
// rows after 10 are 10 to 12. With a count of 0 the last would lie before the first, so that case
// returns early.
template <typename Insert>
void AddressListModel::insert_at_end(std::size_t count, Insert insert) {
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
    // The size is read before the lambda runs and gives the rows away.
    insert_at_end(rows.size(), [&] { package::append_taken(rows_, std::move(rows)); });
}

void AddressListModel::remove(const std::vector<int>& positions) {
    std::vector<std::pair<int, int>> runs;  // first and last of each run of neighbours
    // Positions 2, 3, 4 and 7 become the runs 2 to 4 and 7 to 7; this works only on ascending
    // positions.
    for (const int position : positions) {
        if (!runs.empty() && runs.back().second + 1 == position) {
            runs.back().second = position;
        } else {
            runs.emplace_back(position, position);
        }
    }
    if (runs.size() > kFewRuns) {
        beginResetModel();
        // One pass moves the staying rows down over the gaps while gone keeps pace with row:
        // removing 1 and 3 from A, B, C, D leaves A, C and kept at 2. A reset also drops the
        // view's selection, which remove_rows() sets again.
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
        // last is inclusive, while erase() wants the end one past it.
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        endRemoveRows();
    }
}

AddressListView::AddressListView(QWidget* parent) : QTreeView(parent), model_(this) {
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the view take one row's height for the whole list instead of measuring each row.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without stretching, the last column keeps its width, and the scroll bar appears when both
    // columns do not fit.
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->resizeSection(0, 560);
    header()->resizeSection(1, 500);
}

// Emitted after the model is empty, and also when it was empty before.
void AddressListView::clear() {
    model_.clear();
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
    // The model's row() does not check its position, so this must.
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
    // The model needs ascending positions without repeats: 5, 2, 5, -1 arrives here as 5, 2, 5 and
    // leaves as 2, 5.
    std::sort(valid.begin(), valid.end());
    valid.erase(std::unique(valid.begin(), valid.end()), valid.end());
    if (valid.empty()) {
        return;
    }
    // Every range of the selection would be moved again for each run of removed rows; the rows
    // that stay selected are selected again afterwards, in one step.
    const std::vector<int> staying = positions_after_removal(selected_positions(), valid);
    // Must come after staying is worked out, which needs the old selection and the old numbering.
    selectionModel()->clearSelection();
    model_.remove(valid);
    // Done before the signal, so that listeners find the new selection in place.
    select_only(SelectedRows(staying).ranges());
    emit rowsRemovedAt(valid);
}

void AddressListView::select_row(int position) {
    if (position < 0 || position >= row_count()) {
        return;
    }
    // Adds to the selection, unlike select_only(), and leaves the current index where it was.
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
    // The ranges come in no promised order, and callers get ascending positions.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

void AddressListView::select_only(const std::vector<RowRange>& ranges) {
    QItemSelection selection;
    // The ranges span both columns, because isRowSelected() holds only for a row selected across
    // its whole width.
    const int last_column = model_.columnCount() - 1;
    for (const RowRange& range : ranges) {
        // A range that does not fit is skipped whole, not cut: with 5 rows, 3 to 9 selects
        // nothing.
        if (range.first >= 0 && range.last >= range.first && range.last < row_count()) {
            selection.select(model_.index(range.first, 0), model_.index(range.last, last_column));
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

int AddressListView::current_row() const {
    const QModelIndex current = selectionModel()->currentIndex();
    // The current index can rest on a row that is no longer selected; then the topmost selected
    // row counts, or -1 when there is none.
    if (current.isValid() && selectionModel()->isRowSelected(current.row())) {
        return current.row();
    }
    const std::vector<int> selected = selected_positions();
    return selected.empty() ? -1 : selected.front();
}

}  // namespace picmove::ui
