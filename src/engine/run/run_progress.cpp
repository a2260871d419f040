#include "engine/run/run_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace picmove::engine {

std::string duration_text(std::chrono::seconds time) {
    const long long total = std::max<long long>(0, time.count());
    const long long hours = total / 3600;
    const long long minutes = total % 3600 / 60;
    const long long seconds = total % 60;
    if (hours > 0) {
        return std::to_string(hours) + "时" + std::to_string(minutes) + "分";
    }
    if (minutes > 0) {
        return std::to_string(minutes) + "分" + std::to_string(seconds) + "秒";
    }
    return std::to_string(seconds) + "秒";
}

std::string progress_text(const RunCounts& counts, std::chrono::steady_clock::duration elapsed,
                          bool moving, std::chrono::steady_clock::duration in_hand) {
    std::string line = "完成 " + std::to_string(counts.done) + " / " +
                       std::to_string(counts.row_total) + " 张，失败 " +
                       std::to_string(counts.failed) + " 张";
    const int ended = counts.done + counts.failed;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    if (ended == 0 || seconds <= 0) {
        return line;
    }
    const double rate = ended / seconds;
    char shown_rate[32];
    std::snprintf(shown_rate, sizeof shown_rate, "%.1f", rate);
    line += "，每秒 " + std::string(shown_rate) + " 张";
    const double estimate = std::max(0, counts.row_total - ended) / rate;
    if (moving && estimate >= std::chrono::duration<double>(in_hand).count()) {
        line += "，剩余约 " + duration_text(std::chrono::seconds(std::llround(estimate)));
    }
    return line;
}

}  // namespace picmove::engine
