#pragma once

// The reports of a run's rows, packed: a run of a million rows kept a RowReport for each, with a
// block of memory for its new address and one for its host, which took more than the package
// text. Here the outcome is a byte, a reason is kept only for a row that has one, and the new
// addresses stand one after another in blocks, without the folder that a run's pictures share: it
// stores them all in one folder, or uploads them into one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/report/row_report.h"
#include "engine/rewrite/text_blocks.h"

namespace picmove::engine {

class RowReports {
  public:
    RowReports() : RowReports(0) {}
    // Every row not_reached.
    explicit RowReports(std::size_t rows);
    // Only when no worker keeps reports.
    RowReports(const RowReports& other);
    RowReports& operator=(const RowReports& other);
    RowReports(RowReports&& other) noexcept;
    RowReports& operator=(RowReports&& other) noexcept;
    ~RowReports();

    std::size_t size() const { return outcomes_.size(); }

    // The report of the row at this 0-based position. Workers keep the reports of different rows
    // at the same time; its entry_address_asked adds to what note_entry_address_asked noted.
    void keep(std::size_t row, RowReport report);
    // The run asked the address after the "|" of the row's entry for its picture. Any worker.
    void note_entry_address_asked(std::size_t row);

    // Once the workers are through.
    RowOutcome outcome(std::size_t row) const { return outcomes_[row]; }
    const FailureReason* why(std::size_t row) const;
    std::string new_address(std::size_t row) const;
    bool entry_address_asked(std::size_t row) const { return asked_[row] != 0; }

    // The new addresses go once the run report holds them: new_address is empty after.
    void forget_new_addresses();

  private:
    struct AddressPlace {
        std::uint32_t folder = 0;  // 1-based into folders_; 0: the whole address is in rest
        TextBlocks::Place rest;
    };
    // The number of the address's folder (up to its last separator), 0 for none.
    std::uint32_t folder_of(std::string_view address);

    std::vector<RowOutcome> outcomes_;
    // Bytes, not bits, so that workers never write the same byte.
    std::vector<unsigned char> asked_;
    std::vector<std::uint32_t> why_;  // 1-based into reasons_, 0: none
    std::vector<AddressPlace> addresses_;
    // Under the lock while the workers keep reports.
    std::vector<FailureReason> reasons_;
    std::vector<std::string> folders_;
    TextBlocks address_texts_;
    std::unique_ptr<std::mutex> lock_;
};

}  // namespace picmove::engine
