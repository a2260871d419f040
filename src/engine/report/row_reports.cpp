#include "engine/report/row_reports.h"

#include <utility>

namespace picmove::engine {

RowReports::RowReports(std::size_t rows)
    : outcomes_(rows, RowOutcome::not_reached),
      asked_(rows),
      why_(rows),
      addresses_(rows),
      lock_(std::make_unique<std::mutex>()) {}

RowReports::RowReports(const RowReports& other)
    : outcomes_(other.outcomes_),
      asked_(other.asked_),
      why_(other.why_),
      addresses_(other.addresses_),
      reasons_(other.reasons_),
      address_texts_(other.address_texts_),
      lock_(std::make_unique<std::mutex>()) {}

RowReports& RowReports::operator=(const RowReports& other) {
    RowReports copy(other);
    return *this = std::move(copy);
}

RowReports::RowReports(RowReports&& other) noexcept = default;
RowReports& RowReports::operator=(RowReports&& other) noexcept = default;
RowReports::~RowReports() = default;

void RowReports::keep(std::size_t row, RowReport report) {
    outcomes_[row] = report.outcome;
    if (report.entry_address_asked) {
        asked_[row] = 1;
    }
    if (!report.why && report.new_address.empty()) {
        return;
    }
    const std::lock_guard lock(*lock_);
    if (report.why) {
        reasons_.push_back(std::move(*report.why));
        why_[row] = static_cast<std::uint32_t>(reasons_.size());
    }
    addresses_[row] = address_texts_.add(report.new_address);
}

void RowReports::note_entry_address_asked(std::size_t row) {
    asked_[row] = 1;
}

const FailureReason* RowReports::why(std::size_t row) const {
    return why_[row] == 0 ? nullptr : &reasons_[why_[row] - 1];
}

std::string_view RowReports::new_address(std::size_t row) const {
    return row < addresses_.size() ? address_texts_.at(addresses_[row]) : std::string_view();
}

void RowReports::forget_new_addresses() {
    std::vector<TextBlocks::Place>().swap(addresses_);
    address_texts_ = {};
}

}  // namespace picmove::engine
