/*
 * Groups the rows by source host in one pass, then turns the groups into a sorted list. Two
 * ordered maps share the host's name as key: one holds the counts, the other how often each
 * reason's words came up. A row that neither moved nor failed still gives its host an entry, with
 * nothing counted.
 */
#include "engine/report/host_summary.h"

#include <algorithm>
#include <map>

#include "engine/report/run_report.h"

namespace picmove::engine {

std::vector<HostSummary> summary_by_host(const RowTexts& rows, const RowReports& reports,
                                         std::size_t reasons) {
    std::map<std::string, HostSummary> hosts;
    std::map<std::string, std::map<std::string, int>> reason_counts;
    for (std::size_t row = 0; row < rows.size() && row < reports.size(); ++row) {
        const std::string name = source_host(rows[row], reports.entry_address_asked(row));
        HostSummary& host = hosts[name];
        host.host = name;
        const RowOutcome outcome = reports.outcome(row);
        if (is_moved(outcome)) {
            ++host.moved;
        } else if (outcome == RowOutcome::failed) {
            ++host.failed;
            const FailureReason* why = reports.why(row);
            ++reason_counts[name][why != nullptr ? reason_words(*why) : "原因不明"];
        }
    }
    std::vector<HostSummary> summary;
    for (auto& [name, host] : hosts) {
        for (const auto& [reason, count] : reason_counts[name]) {
            host.reasons.emplace_back(reason, count);
        }
        // The map hands over the reasons in byte order of their words, and the stable sort keeps
        // that order among equal counts, so the cut below does not depend on row order.
        std::stable_sort(host.reasons.begin(), host.reasons.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        if (host.reasons.size() > reasons) {
            host.reasons.resize(reasons);
        }
        summary.push_back(std::move(host));
    }
    std::stable_sort(
        summary.begin(), summary.end(),
        [](const HostSummary& a, const HostSummary& b) { return a.failed > b.failed; });
    return summary;
}

}  // namespace picmove::engine
