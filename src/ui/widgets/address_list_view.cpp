#include "ui/widgets/address_list_view.h"

#include <QHeaderView>
#include <algorithm>

namespace picmove::ui {
namespace {

constexpr int kAddressWidth = 560;
constexpr int kReasonWidth = 320;
// Of the width the rows are shown in, the address column's share beside the reasons.
constexpr int kAddressShareBesideReasons = 290;
constexpr int kShares = 560;

}  // namespace

AddressListView::AddressListView(QWidget* parent) : QTreeView(parent), model_(this) {
    setModel(&model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fit_columns();
    header()->resizeSection(moved_address_column, 500);
}

void AddressListView::clear() {
    model_.clear();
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
    fit_columns();
    select_only(SelectedRows(staying).ranges());
    emit rowsRemovedAt(valid);
}

void AddressListView::select_row(int position) {
    if (position < 0 || position >= row_count()) {
        return;
    }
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
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

void AddressListView::select_only(const std::vector<RowRange>& ranges) {
    QItemSelection selection;
    const int last_column = model_.columnCount() - 1;
    for (const RowRange& range : ranges) {
        if (range.first >= 0 && range.last >= range.first && range.last < row_count()) {
            selection.select(model_.index(range.first, 0), model_.index(range.last, last_column));
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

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

int AddressListView::current_row() const {
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row())) {
        return current.row();
    }
    const std::vector<int> selected = selected_positions();
    return selected.empty() ? -1 : selected.front();
}

}  // namespace picmove::ui
