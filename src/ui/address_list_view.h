#pragma once

// The address list control: a report-style list of picture rows with multiple selection. The row
// texts stay GBK bytes exactly as listed; the list shows them as UTF-8. Only the window's thread
// may call it.
//
// A big package lists hundreds of thousands of rows while the list shows a few dozen: a row's
// shown text is made when the view asks for it, so the rows cost their bytes and no more.
//
// Beside its address a row that failed in the last run shows why, in the "失败原因" column, and
// stands out in the failure colour; only the failed rows carry a reason.

#include <QAbstractTableModel>
#include <QTreeView>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "package/address_list.h"
#include "ui/selected_rows.h"

namespace picmove::ui {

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

class AddressListView final : public QTreeView, public package::AddressList {
    Q_OBJECT

  public:
    explicit AddressListView(QWidget* parent = nullptr);

    void clear() override;
    void append_rows(const std::vector<std::string>& rows) override;
    // The rows of a listing, taken over instead of copied.
    void take_rows(std::vector<std::string>&& rows) override;
    int row_count() const override;
    std::string row_text(int position) const override;
    void remove_rows(const std::vector<int>& positions) override;
    void select_row(int position) override;
    std::vector<int> selected_positions() const override;
    int current_row() const override;

    // Exactly these rows become the selection, in one change of it.
    void select_only(const std::vector<RowRange>& ranges);
    // The one row selected; nothing when none or several are.
    std::optional<int> only_selected_row() const;

    // See AddressListModel::set_failure_reasons.
    void set_failure_reasons(std::vector<std::pair<int, std::string>> reasons);
    std::string failure_reason(int position) const;

  signals:
    // Rows left the list through remove_rows: their positions before, ascending.
    void rowsRemovedAt(const std::vector<int>& positions);
    // Every row left the list.
    void cleared();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // With reasons to read, the address and reason columns share the width the rows are shown
    // in, so that a seller sees why without scrolling however narrow the preview beside leaves
    // the list; without, the address column takes the width the window defines.
    void fit_columns();

    AddressListModel model_;
};

}  // namespace picmove::ui
