#pragma once

// The table after a package's completion figures that shows, by source host, what a run moved
// and why the rest failed, so that a seller sees which supplier's host blocks.

#include <ostream>
#include <vector>

#include "engine/report/host_summary.h"

namespace picmove::cli {

// "来源主机 成功 失败 主要原因" (tab-separated) and a line per host in the order of the summary
// (the most failed rows first); nothing for a run without rows.
void print_hosts(const std::vector<engine::HostSummary>& hosts, std::ostream& out);

}  // namespace picmove::cli
