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

#include <QTreeView>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "package/address_list.h"
#include "ui/widgets/address_list_model.h"
#include "ui/widgets/selected_rows.h"

namespace picmove::ui {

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
