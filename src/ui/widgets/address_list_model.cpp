/*
 * Feeds a table view from a vector of GBK rows and converts an address to UTF-8 only when the view
 * asks for it. Failure reasons lie in two vectors of equal length, the positions in ascending
 * order and the texts beside them, so a row's reason is found by binary search. Changes to the
 * rows run between the model's begin and end calls, which keeps attached views in step, and a
 * removal also renumbers the reasons.
 */
#include "ui/widgets/address_list_model.h"

#include <algorithm>
#include <numeric>

#include "base/text/encoding.h"
#include "package/address_list.h"
#include "ui/bridge/qt_text.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/selected_rows.h"

namespace picmove::ui {
namespace {

// Up to this many runs, remove() reports each one to the view; beyond it, one reset covers them
// all.
constexpr std::size_t kFewRuns = 16;

}  // namespace

int AddressListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int AddressListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column_count;
}

QVariant AddressListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const std::string* reason = reason_at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == address_column) {
                return qt_text(base::gbk_to_utf8(rows_[static_cast<std::size_t>(index.row())]));
            }
            if (index.column() == reason_column && reason != nullptr) {
                return qt_text(*reason);
            }
            return {};
        case Qt::ForegroundRole:
            // The column is not asked, so every cell of a failed row takes the colour.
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

void AddressListModel::set_failure_reasons(std::vector<std::pair<int, std::string>> reasons) {
    // reason_at() searches by halves and needs the positions in order.
    std::sort(reasons.begin(), reasons.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const bool had_reasons = !failed_positions_.empty();
    failed_positions_.clear();
    failure_reasons_.clear();
    for (auto& [position, reason] : reasons) {
        // A position outside the present rows is dropped along with its reason.
        if (position >= 0 && position < rowCount()) {
            failed_positions_.push_back(position);
            failure_reasons_.push_back(std::move(reason));
        }
    }
    // Losing the old reasons also needs a repaint, or their rows would stay coloured. With no rows
    // there is no last cell to name.
    if ((had_reasons || !failed_positions_.empty()) && !rows_.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, column_count - 1));
    }
}

std::string AddressListModel::failure_reason(int position) const {
    const std::string* reason = reason_at(position);
    return reason != nullptr ? *reason : std::string();
}

// The pointer leads into failure_reasons_ and holds only until the reasons next change; null means
// the row has none.
const std::string* AddressListModel::reason_at(int position) const {
    const auto found =
        std::lower_bound(failed_positions_.begin(), failed_positions_.end(), position);
    if (found == failed_positions_.end() || *found != position) {
        return nullptr;
    }
    return &failure_reasons_[static_cast<std::size_t>(found - failed_positions_.begin())];
}

void AddressListModel::forget_removed_reasons(const std::vector<int>& removed) {
    if (failed_positions_.empty()) {
        return;
    }
    move_up_after_removal(failed_positions_, removed);
    // A negative position marks a reason whose row has gone. If the positions are now 2, -1, 6,
    // the 6 and its text move to slot 1 and both vectors shrink to two.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < failed_positions_.size(); ++i) {
        if (failed_positions_[i] < 0) {
            continue;
        }
        if (kept != i) {
            failed_positions_[kept] = failed_positions_[i];
            failure_reasons_[kept] = std::move(failure_reasons_[i]);
        }
        ++kept;
    }
    failed_positions_.resize(kept);
    failure_reasons_.resize(kept);
}

template <typename Insert>
void AddressListModel::insert_at_end(std::size_t count, Insert insert) {
    if (count == 0) {
        return;
    }
    const int first = static_cast<int>(rows_.size());
    // The last row is inclusive: three rows added to ten are announced as 10 to 12. A count of 0
    // would put the last before the first, hence the return above.
    beginInsertRows({}, first, first + static_cast<int>(count) - 1);
    insert();
    endInsertRows();
}

void AddressListModel::append(const std::vector<std::string>& rows) {
    insert_at_end(rows.size(), [&] { rows_.insert(rows_.end(), rows.begin(), rows.end()); });
}

void AddressListModel::take(std::vector<std::string>&& rows) {
    insert_at_end(rows.size(), [&] { package::append_taken(rows_, std::move(rows)); });
}

// Positions must be ascending, without repeats and within the rows: 3, 4, 5, 9 become the runs 3-5
// and 9, and both ways of removing below rely on that order.
void AddressListModel::remove(const std::vector<int>& positions) {
    std::vector<std::pair<int, int>> runs;  // first and last of each run of neighbours
    for (const int position : positions) {
        if (!runs.empty() && runs.back().second + 1 == position) {
            runs.back().second = position;
        } else {
            runs.emplace_back(position, position);
        }
    }
    // Each erase shifts all the rows below it, so many scattered runs are cheaper to drop in one
    // pass. Views lose their selection on a reset, which is why a few runs are removed one by one
    // instead.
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
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        // The reasons are renumbered before endRemoveRows(), so a view that asks again on that
        // signal finds rows and reasons in agreement.
        if (!failed_positions_.empty()) {
            std::vector<int> gone(static_cast<std::size_t>(last - first + 1));
            std::iota(gone.begin(), gone.end(), first);
            forget_removed_reasons(gone);
        }
        endRemoveRows();
    }
}

}  // namespace picmove::ui
