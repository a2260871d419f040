/*
 * Checks progress_text and duration_text against exact strings: 95 done plus 5 failed in 4 s gives
 * 25.0 a second, so the 1900 left need 76 s, or 1分16秒.
 */
#include "engine/run_progress.h"

#include <gtest/gtest.h>

namespace picmove::engine {
namespace {

using namespace std::chrono_literals;

TEST(RunProgress, DoneAndFailedOfTheTotalThenRateAndTimeLeft) {
    EXPECT_EQ(progress_text({2000, 0, 0, 0}, 3s), "完成 0 / 2000 张，失败 0 张");
    EXPECT_EQ(progress_text({2000, 95, 5, 0}, 4s),
              "完成 95 / 2000 张，失败 5 张，每秒 25.0 张，剩余约 1分16秒");
    EXPECT_EQ(progress_text({10, 10, 0, 0}, 2s),
              "完成 10 / 10 张，失败 0 张，每秒 5.0 张，剩余约 0秒");
    EXPECT_EQ(duration_text(3725s), "1时2分");
}

}  // namespace
}  // namespace picmove::engine
