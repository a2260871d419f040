// The summary table at the end of a move of several packages, and the command's exit code.

#include "cli/move/move_summary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace picmove::cli {
namespace {

using namespace std::chrono_literals;

// A line per package, "-" for what a package never started has, then the totals: only a package
// saved whole counts as saved, one saved in part on its own, and the times add up to the total.
TEST(MoveSummary, EachPackageGivesItsLineAndTheTotalsAddThemUp) {
    const std::string heading = "数据包\t行数\t成功\t失败\t保存\t用时\n";
    struct Case {
        const char* name;
        std::vector<PackageOutcome> outcomes;
        std::string summary;
        int exit_code;
    };
    const Case cases[] = {
        {"all saved",
         {{.package = "a.csv",
           .exit_code = 0,
           .rows = 3,
           .moved = 3,
           .saved = "已保存",
           .time = 5s},
          {.package = "店铺/b.csv",
           .exit_code = 0,
           .rows = 4,
           .moved = 2,
           .failed = 2,
           .saved = "已保存（中途停止）",
           .time = 70s}},
         heading + "a.csv\t3\t3\t0\t已保存\t5秒\n" +
             "店铺/b.csv\t4\t2\t2\t已保存（中途停止）\t1分10秒\n" +
             "合计：2 个数据包，已保存 2 个；7 行，成功 5，失败 2；用时 1分15秒\n",
         0},
        {"saved, not saved and not started",
         {{.package = "a.csv",
           .exit_code = 0,
           .rows = 2,
           .moved = 2,
           .saved = "已保存",
           .time = 59999ms},
          {.package = "b.csv",
           .exit_code = 1,
           .rows = 1,
           .failed = 1,
           .saved = "数据包无法保存：磁盘已满",
           .time = 1s},
          not_started("c.csv")},
         heading + "a.csv\t2\t2\t0\t已保存\t59秒\n" +
             "b.csv\t1\t0\t1\t数据包无法保存：磁盘已满\t1秒\n" +
             "c.csv\t-\t-\t-\t未开始（处理已停止），数据包未改动\t-\n" +
             "合计：3 个数据包，已保存 1 个；3 行，成功 2，失败 1；用时 1分0秒\n",
         1},
        {"unreadable and saved in part",
         {{.package = "a.csv", .exit_code = 2, .saved = "无法读取数据包：a.csv"},
          {.package = "b.csv",
           .exit_code = 1,
           .rows = 5,
           .moved = 1,
           .failed = 1,
           .saved = "部分保存（图片空间不再接受登录）",
           .saved_in_part = true,
           .time = 3600s,
           .ends_command = true},
          not_started("c.csv")},
         heading + "a.csv\t0\t0\t0\t无法读取数据包：a.csv\t0秒\n" +
             "b.csv\t5\t1\t1\t部分保存（图片空间不再接受登录）\t60分0秒\n" +
             "c.csv\t-\t-\t-\t未开始（处理已停止），数据包未改动\t-\n" +
             "合计：3 个数据包，已保存 0 个，部分保存 1 个；5 行，成功 1，失败 1；用时 60分0秒\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream out;
        print_summary(c.outcomes, out);
        EXPECT_EQ(out.str(), c.summary);
        EXPECT_EQ(command_exit_code(c.outcomes), c.exit_code);
    }
}

}  // namespace
}  // namespace picmove::cli
