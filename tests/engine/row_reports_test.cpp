#include "engine/report/row_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace picmove::engine {
namespace {

// Five workers keep the reports of a run whose new addresses fill several blocks, one of them
// longer than a block, most in one folder and some in a hundred others; each row reads back as
// it was kept, and a row no worker reached as not_reached.
TEST(RowReports, EveryRowReadsBackAsItWasKept) {
    constexpr std::size_t kRows = 5000;
    const auto address_of = [](std::size_t row) {
        if (row == 2500) {
            return std::string(3 << 20, 'x');
        }
        const std::string folder =
            row % 11 == 0 ? "/shop" + std::to_string(row % 100) + "\\" : "/shop/";
        return folder + std::to_string(row) + std::string(row % 900, 'a') + ".jpg";
    };
    RowReports reports(kRows + 1);
    std::vector<std::jthread> workers;
    for (std::size_t worker = 0; worker < 5; ++worker) {
        workers.emplace_back([&, worker] {
            for (std::size_t row = worker; row < kRows; row += 5) {
                if (row % 7 == 0) {
                    reports.keep(row, {RowOutcome::failed,
                                       FailureReason{FailureKind::http_status, std::to_string(row)},
                                       {}});
                } else {
                    reports.keep(row, {RowOutcome::moved, {}, address_of(row)});
                }
                if (row % 3 == 0) {
                    reports.note_entry_address_asked(row);
                }
            }
        });
    }
    workers.clear();
    for (std::size_t row = 0; row < kRows; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(reports.entry_address_asked(row), row % 3 == 0);
        if (row % 7 == 0) {
            ASSERT_EQ(reports.outcome(row), RowOutcome::failed);
            ASSERT_NE(reports.why(row), nullptr);
            EXPECT_EQ(reports.why(row)->detail, std::to_string(row));
            EXPECT_TRUE(reports.new_address(row).empty());
        } else {
            ASSERT_EQ(reports.outcome(row), RowOutcome::moved);
            EXPECT_EQ(reports.why(row), nullptr);
            ASSERT_EQ(reports.new_address(row), address_of(row));
        }
    }
    EXPECT_EQ(reports.outcome(kRows), RowOutcome::not_reached);
    EXPECT_EQ(reports.why(kRows), nullptr);
    EXPECT_TRUE(reports.new_address(kRows).empty());
}

}  // namespace
}  // namespace picmove::engine
