#include "cli/move/host_table.h"

namespace picmove::cli {

void print_hosts(const std::vector<engine::HostSummary>& hosts, std::ostream& out) {
    if (hosts.empty()) {
        return;
    }
    out << "来源主机\t成功\t失败\t主要原因\n";
    for (const engine::HostSummary& host : hosts) {
        out << (host.host.empty() ? "（无主机）" : host.host) << '\t' << host.moved << '\t'
            << host.failed << '\t';
        for (std::size_t i = 0; i < host.reasons.size(); ++i) {
            out << (i > 0 ? "；" : "") << host.reasons[i].first << " ×" << host.reasons[i].second;
        }
        out << '\n';
    }
}

}  // namespace picmove::cli
