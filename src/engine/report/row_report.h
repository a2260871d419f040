#pragma once

// What a run made of each of its rows, for the run report, the address list and the command
// line's summary by host. A run keeps them packed, in RowReports.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/report/failure_reason.h"

namespace picmove::engine {

enum class RowOutcome : std::uint8_t {
    not_reached,        // the run was stopped before the row was finished
    moved,              // stored in the picture folder
    uploaded,           // uploaded into the image space
    reused,             // pointed at a picture uploaded before, not sent again
    failed,             // the picture was not moved (why says why)
    protected_emptied,  // the marketplace protects the picture: its address was emptied
};

struct RowReport {
    RowOutcome outcome = RowOutcome::not_reached;
    std::optional<FailureReason> why;
    std::string new_address;  // UTF-8: where the package points the row now, when moved
    // A local picture row's picture was asked of the address after the "|" of its entry.
    bool entry_address_asked = false;
};

// The outcome in the seller's words: "已转移", "已上传", …
std::string_view outcome_text(RowOutcome outcome);

// Whether the row's picture went where the run sends pictures.
inline bool is_moved(RowOutcome outcome) {
    return outcome == RowOutcome::moved || outcome == RowOutcome::uploaded ||
           outcome == RowOutcome::reused;
}

}  // namespace picmove::engine
