#include "engine/rewrite/own_file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text/path_text.h"
#include "engine/report/run_report.h"
#include "engine/rewrite/package_backup.h"

namespace picmove::engine {
namespace {

// Every name saving can give a backup, for every second of a day and every number, is told with
// its base name, however many "_" and digits that holds.
TEST(OwnFileNames, EveryBackupNameSavingMakesIsTold) {
    for (const std::string base : {"a", "店铺_2024", "x_957备份", "1_2"}) {
        base::LocalTime time;
        for (time.hour = 0; time.hour < 24; ++time.hour) {
            for (time.minute = 0; time.minute < 60; ++time.minute) {
                for (time.second = 0; time.second < 60; ++time.second) {
                    const int number = 1 + (time.second * 7 + time.minute) % kMostBackupNumbers;
                    for (const int n : {1, number}) {
                        const std::string name = backup_file_name(base, time, n);
                        ASSERT_EQ(backup_base_name(name), base) << name;
                        EXPECT_FALSE(is_run_report_name(name)) << name;
                    }
                }
            }
        }
    }
}

TEST(OwnFileNames, EveryReportNameIsTold) {
    for (const std::string base : {"a", "店铺_搬家报告", "b_2"}) {
        for (int number = 1; number <= 1000; ++number) {
            const std::string name = base::utf8_of(run_report_name(base, number));
            EXPECT_TRUE(is_run_report_name(name)) << name;
            EXPECT_FALSE(backup_base_name(name)) << name;
        }
    }
}

// Names saving and a run never make, however near: no base, no "_", no time (two digits, minute
// 99, seven digits, hour 24 or second 60, however read, a sign), a number the first backup or
// report never has (1), a zero, a padded one, one past those saving tries, one too big to read,
// and endings and spaces that saving does not write.
TEST(OwnFileNames, NamesNeverMadeAreNotTold) {
    for (const char* name : {
             "a.csv",
             "_957备份.csv",
             "a957备份.csv",
             "a_99备份.csv",
             "a_9999备份.csv",
             "a_1234567备份.csv",
             "a_24560备份.csv",
             "a_-957备份.csv",
             "a_0957备份_1.csv",
             "a_957备份_0.csv",
             "a_957备份_02.csv",
             "a_957备份_101.csv",
             "a_957备份_-2.csv",
             "a_957备份_99999999999.csv",
             "a_957备份.CSV",
             "a_957备份.csv.tmp",
             "a_95 7备份.csv",
             "a_957 备份.csv",
             "a_957备份_2_2.csv",
             "a_搬家报告_1.csv",
             "a_搬家报告_0.csv",
             "a_搬家报告_02.csv",
             "a_搬家报告_x.csv",
             "a_搬家报告_99999999999.csv",
             "_搬家报告.csv",
             "a搬家报告.csv",
             "a_搬家报告.CSV",
             "a_搬家报告.csv.bak",
             "a_搬家报告_2_3.csv",
         }) {
        EXPECT_FALSE(backup_base_name(name)) << name;
        EXPECT_FALSE(is_run_report_name(name)) << name;
    }
}

}  // namespace
}  // namespace picmove::engine
