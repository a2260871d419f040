#pragma once

// What became of each package of one move command, and the summary table at its end.

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace picmove::cli {

struct PackageOutcome {
    std::string package;  // as named (UTF-8)
    int exit_code = 1;    // as a command for this package alone would have ended
    int rows = 0;
    int moved = 0;
    int failed = 0;
    std::string saved;  // "已保存", "部分保存（…）", or why not (UTF-8)
    // Saved, but with only the part the run reached before the login ended: neither saved nor
    // unsaved in the totals.
    bool saved_in_part = false;
    std::chrono::steady_clock::duration time{};
    // The packages after this one are not started: a stop signal or an ended login.
    bool ends_command = false;
    bool started = true;
};

// A package left untouched because the command stopped before it.
PackageOutcome not_started(std::string package);

// "数据包 行数 成功 失败 保存 用时" (tab-separated), a line per package, then one line of totals,
// which counts the packages saved in part on their own when there are any.
void print_summary(const std::vector<PackageOutcome>& outcomes, std::ostream& out);

// The highest exit code of the packages: 2 (a package could not be read) over 1 over 0.
int command_exit_code(const std::vector<PackageOutcome>& outcomes);

}  // namespace picmove::cli
