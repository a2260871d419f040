/*
 * Spreads each row's report over vectors indexed by row, while reasons, folder names and address
 * texts lie in shared stores that the rows refer to. Workers fill both through keep: outcome and
 * asked flag go into the row's own slots without the lock, the rest under it. The readers take no
 * lock, so they must wait until the workers are through.
 */
#include "engine/report/row_reports.h"

#include <utility>

namespace picmove::engine {

RowReports::RowReports(std::size_t rows)
    : outcomes_(rows, RowOutcome::not_reached),
      asked_(rows),
      why_(rows),
      addresses_(rows),
      lock_(std::make_unique<std::mutex>()) {}

// A mutex cannot be copied, so the copy gets a new one.
RowReports::RowReports(const RowReports& other)
    : outcomes_(other.outcomes_),
      asked_(other.asked_),
      why_(other.why_),
      addresses_(other.addresses_),
      reasons_(other.reasons_),
      folders_(other.folders_),
      address_texts_(other.address_texts_),
      lock_(std::make_unique<std::mutex>()) {}

// The copy is made in full before anything here changes, so an exception while copying leaves this
// object as it was.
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
    // A row with neither reason nor address needs no shared store and skips the lock; its slots
    // keep their zeros.
    if (!report.why && report.new_address.empty()) {
        return;
    }
    const std::lock_guard lock(*lock_);
    if (report.why) {
        reasons_.push_back(std::move(*report.why));
        // The size after the push is the reason's 1-based number: the first gets 1, which leaves 0
        // to mean none.
        why_[row] = static_cast<std::uint32_t>(reasons_.size());
    }
    const std::string_view address = report.new_address;
    const std::uint32_t folder = folder_of(address);
    // With the folder a/b/ known, a/b/c.jpg stores only c.jpg; new_address joins the two again.
    addresses_[row] = {
        folder,
        address_texts_.add(folder == 0 ? address : address.substr(folders_[folder - 1].size()))};
}

std::uint32_t RowReports::folder_of(std::string_view address) {
    // A run that writes into more folders than these keeps its later ones whole.
    constexpr std::size_t kMostFolders = 64;
    const std::size_t separator = address.find_last_of("/\\");
    if (separator == std::string_view::npos) {
        return 0;
    }
    const std::string_view folder = address.substr(0, separator + 1);
    // The search starts at the newest folder, and the number returned is the index plus one.
    for (std::size_t i = folders_.size(); i > 0; --i) {
        if (folders_[i - 1] == folder) {
            return static_cast<std::uint32_t>(i);
        }
    }
    if (folders_.size() == kMostFolders) {
        return 0;
    }
    folders_.emplace_back(folder);
    return static_cast<std::uint32_t>(folders_.size());
}

void RowReports::note_entry_address_asked(std::size_t row) {
    asked_[row] = 1;
}

const FailureReason* RowReports::why(std::size_t row) const {
    return why_[row] == 0 ? nullptr : &reasons_[why_[row] - 1];
}

std::string RowReports::new_address(std::size_t row) const {
    if (row >= addresses_.size()) {
        return {};
    }
    const AddressPlace& place = addresses_[row];
    std::string address = place.folder == 0 ? std::string() : folders_[place.folder - 1];
    address += address_texts_.at(place.rest);
    return address;
}

void RowReports::forget_new_addresses() {
    // Swapping with an empty vector gives the memory back, which clear would not. new_address
    // checks the row against this vector's size and so answers empty from here on.
    std::vector<AddressPlace>().swap(addresses_);
    folders_.clear();
    address_texts_ = {};
}

}  // namespace picmove::engine
