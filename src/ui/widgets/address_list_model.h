#pragma once

// The rows behind the address list control: the row texts as GBK bytes exactly as listed, shown
// as UTF-8 only when the view asks for a row, and the reasons of the last run's failed rows.

#include <QAbstractTableModel>
#include <string>
#include <utility>
#include <vector>

namespace picmove::ui {

enum AddressColumn { address_column = 0, reason_column, moved_address_column, column_count };

class AddressListModel final : public QAbstractTableModel {
    Q_OBJECT

  public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void clear();
    void append(const std::vector<std::string>& rows);
    void take(std::vector<std::string>&& rows);
    // Positions ascending, each valid. Rows in a few runs of neighbours go run by run, which keeps
    // the view where it is; rows in many runs go together, as a reset of the model, since every
    // run would move all the rows below it.
    void remove(const std::vector<int>& positions);
    const std::string& row(int position) const { return rows_[static_cast<std::size_t>(position)]; }

    // The reasons of the last run's failed rows (UTF-8) replace those of the run before; each
    // row's position is valid and appears once.
    void set_failure_reasons(std::vector<std::pair<int, std::string>> reasons);
    // Empty for a row that did not fail.
    std::string failure_reason(int position) const;
    bool has_failure_reasons() const { return !failed_positions_.empty(); }

  private:
    template <typename Insert>
    void insert_at_end(std::size_t count, Insert insert);
    const std::string* reason_at(int position) const;
    void forget_removed_reasons(const std::vector<int>& removed);

    std::vector<std::string> rows_;
    // Ascending positions of the failed rows, and their reasons: few rows fail, so the many
    // others cost nothing for it.
    std::vector<int> failed_positions_;
    std::vector<std::string> failure_reasons_;
};

}  // namespace picmove::ui
