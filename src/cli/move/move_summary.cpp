#include "cli/move/move_summary.h"

#include <algorithm>

namespace picmove::cli {
namespace {

std::string time_text(std::chrono::steady_clock::duration time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    if (seconds < 60) {
        return std::to_string(seconds) + "秒";
    }
    return std::to_string(seconds / 60) + "分" + std::to_string(seconds % 60) + "秒";
}

}  // namespace

PackageOutcome not_started(std::string package) {
    PackageOutcome outcome;
    outcome.package = std::move(package);
    outcome.exit_code = 1;
    outcome.saved = "未开始（处理已停止），数据包未改动";
    outcome.started = false;
    return outcome;
}

void print_summary(const std::vector<PackageOutcome>& outcomes, std::ostream& out) {
    out << "数据包\t行数\t成功\t失败\t保存\t用时\n";
    int rows = 0;
    int moved = 0;
    int failed = 0;
    int saved = 0;
    int saved_in_part = 0;
    std::chrono::steady_clock::duration time{};
    for (const PackageOutcome& outcome : outcomes) {
        out << outcome.package << '\t';
        if (outcome.started) {
            out << outcome.rows << '\t' << outcome.moved << '\t' << outcome.failed << '\t';
        } else {
            out << "-\t-\t-\t";
        }
        out << outcome.saved << '\t' << (outcome.started ? time_text(outcome.time) : "-") << '\n';
        rows += outcome.rows;
        moved += outcome.moved;
        failed += outcome.failed;
        saved += outcome.exit_code == 0 ? 1 : 0;
        saved_in_part += outcome.saved_in_part ? 1 : 0;
        time += outcome.time;
    }
    out << "合计：" << outcomes.size() << " 个数据包，已保存 " << saved << " 个";
    if (saved_in_part != 0) {
        out << "，部分保存 " << saved_in_part << " 个";
    }
    out << "；" << rows << " 行，成功 " << moved << "，失败 " << failed << "；用时 "
        << time_text(time) << '\n';
}

int command_exit_code(const std::vector<PackageOutcome>& outcomes) {
    int code = 0;
    for (const PackageOutcome& outcome : outcomes) {
        code = std::max(code, outcome.exit_code);
    }
    return code;
}

}  // namespace picmove::cli
