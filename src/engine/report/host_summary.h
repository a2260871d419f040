#pragma once

// A run's rows by the host their pictures come from: how many moved, how many failed and why
// most often, so that a seller sees at a glance which supplier's host blocks or has lost its
// pictures.

#include <string>
#include <utility>
#include <vector>

#include "engine/report/row_reports.h"
#include "engine/report/row_texts.h"

namespace picmove::engine {

struct HostSummary {
    std::string host;  // as source_host gives it
    int moved = 0;
    int failed = 0;
    // The most frequent reasons of the failed rows (reason_words) with their counts, most first.
    std::vector<std::pair<std::string, int>> reasons;
};

// The hosts with the most failed rows first, then by name; reasons: at most this many a host.
// rows: the GBK row texts in list order, whose hosts source_host names; reports: by the same
// positions.
std::vector<HostSummary> summary_by_host(const RowTexts& rows, const RowReports& reports,
                                         std::size_t reasons = 2);

}  // namespace picmove::engine
