#include "engine/report/host_summary.h"

#include <algorithm>
#include <map>

namespace picmove::engine {

std::vector<HostSummary> summary_by_host(const std::vector<RowReport>& rows, std::size_t reasons) {
    std::map<std::string, HostSummary> hosts;
    std::map<std::string, std::map<std::string, int>> reason_counts;
    for (const RowReport& row : rows) {
        HostSummary& host = hosts[row.source_host];
        host.host = row.source_host;
        if (is_moved(row.outcome)) {
            ++host.moved;
        } else if (row.outcome == RowOutcome::failed) {
            ++host.failed;
            ++reason_counts[row.source_host][row.why ? reason_words(*row.why) : "原因不明"];
        }
    }
    std::vector<HostSummary> summary;
    for (auto& [name, host] : hosts) {
        for (const auto& [reason, count] : reason_counts[name]) {
            host.reasons.emplace_back(reason, count);
        }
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
