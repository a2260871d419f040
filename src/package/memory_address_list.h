#pragma once

#include <set>

#include "package/address_list.h"

namespace picmove::package {

// The address list of the command line and the tests.
class MemoryAddressList final : public AddressList {
  public:
    void clear() override;
    void append_rows(const std::vector<std::string>& rows) override;
    void take_rows(std::vector<std::string>&& rows) override;
    int row_count() const override;
    std::string row_text(int position) const override;
    void remove_rows(const std::vector<int>& positions) override;
    void select_row(int position) override;
    std::vector<int> selected_positions() const override;
    int current_row() const override;

    void set_current_row(int position);
    const std::vector<std::string>& rows() const { return rows_; }
    // Hands the rows over and leaves the list empty.
    std::vector<std::string> release_rows();

  private:
    std::vector<std::string> rows_;
    std::set<int> selected_;
    int current_ = -1;
};

}  // namespace picmove::package
