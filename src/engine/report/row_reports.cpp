#include "engine/report/row_reports.h"

#include <algorithm>
#include <utility>

namespace picmove::engine {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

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
      blocks_(other.blocks_),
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
    const std::string& address = report.new_address;
    if (address.empty()) {
        return;
    }
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < address.size()) {
        blocks_.emplace_back().reserve(std::max(kBlock, address.size()));
    }
    std::string& block = blocks_.back();
    addresses_[row] = {static_cast<std::uint32_t>(blocks_.size() - 1),
                       static_cast<std::uint32_t>(block.size()),
                       static_cast<std::uint32_t>(address.size())};
    block += address;
}

void RowReports::note_entry_address_asked(std::size_t row) {
    asked_[row] = 1;
}

const FailureReason* RowReports::why(std::size_t row) const {
    return why_[row] == 0 ? nullptr : &reasons_[why_[row] - 1];
}

std::string_view RowReports::new_address(std::size_t row) const {
    const AddressPlace& place = addresses_[row];
    if (place.size == 0) {
        return {};
    }
    return std::string_view(blocks_[place.block]).substr(place.at, place.size);
}

}  // namespace picmove::engine
