#pragma once

// The address list control: a report-style list of picture rows with multiple selection. The row
// texts stay GBK bytes exactly as listed; the list shows them as UTF-8. Only the window's thread
// may call it.
//
// A big package lists hundreds of thousands of rows while the list shows a few dozen: a row's
// shown text is made when the view asks for it, so the rows cost their bytes and no more.

#include <QAbstractTableModel>
#include <QTreeView>
#include <string>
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

  private:
    template <typename Insert>
    void insert_at_end(std::size_t count, Insert insert);

    std::vector<std::string> rows_;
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

  signals:
    // Rows left the list through remove_rows: their positions before, ascending.
    void rowsRemovedAt(const std::vector<int>& positions);
    // Every row left the list.
    void cleared();

  private:
    AddressListModel model_;
};

}  // namespace picmove::ui
