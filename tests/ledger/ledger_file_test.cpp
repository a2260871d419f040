// Where a corrupt ledger goes: beside itself under a name of its own, with its log and index,
// never over another file.

#include "ledger/ledger_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ledger_test_helpers.h"
#include "support/test_folder.h"

namespace picmove::ledger {
namespace {

namespace fs = std::filesystem;

// Runs two functions against real files in temporary folders. The first test lays out a ledger
// with optional companions and earlier set-aside files, calls set_aside_corrupt with a fixed time,
// and compares names and contents afterwards. The second lets four threads call
// prepare_ledger_file on one path together, over fifty rounds with a new path each. Contents serve
// as identity: a file that moved is recognised by the bytes written to it before.
TEST(LedgerFileTest, ACorruptFileGoesBesideItselfWithItsCompanionsAndOverNothing) {
    struct Case {
        const char* name;
        std::vector<std::string> there;  // beside the ledger before, each holding its own name
        std::vector<std::string> companions;
        const char* aside;
    };
    const Case cases[] = {
        {"alone", {}, {}, "uploads.sqlite.corrupt-20261231-090507"},
        {"with its log and index", {}, {"-wal", "-shm"}, "uploads.sqlite.corrupt-20261231-090507"},
        {"after one set aside in the same second",
         {"uploads.sqlite.corrupt-20261231-090507"},
         {"-wal"},
         "uploads.sqlite.corrupt-20261231-090507-2"},
        {"after two",
         {"uploads.sqlite.corrupt-20261231-090507", "uploads.sqlite.corrupt-20261231-090507-2"},
         {},
         "uploads.sqlite.corrupt-20261231-090507-3"},
    };
    // The clock is passed in, so the names can be written out above. Hour 9, minute 5 and second 7
    // must be padded to 090507.
    const base::LocalTime now{2026, 12, 31, 9, 5, 7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const picmove::test::TestFolder folder;
        const fs::path file = folder / "uploads.sqlite";
        test::write_bytes(file, "the ledger");
        for (const std::string& ending : c.companions) {
            // Each companion holds its own ending, "its-wal" or "its-shm", so the two being
            // swapped would show.
            test::write_bytes(folder / ("uploads.sqlite" + ending), "its" + ending);
        }
        for (const std::string& name : c.there) {
            test::write_bytes(folder / name, name);
        }

        const Result<fs::path> aside = set_aside_corrupt(file, now);
        ASSERT_TRUE(aside.ok()) << aside.reason();
        EXPECT_EQ(*aside, folder / c.aside);
        EXPECT_EQ(test::file_bytes(*aside), "the ledger");
        EXPECT_FALSE(fs::exists(file));
        for (const std::string& ending : c.companions) {
            EXPECT_FALSE(fs::exists(folder / ("uploads.sqlite" + ending))) << ending;
            // The ending follows the whole new name, number included: in the third case the log
            // lands at uploads.sqlite.corrupt-20261231-090507-2-wal.
            EXPECT_EQ(test::file_bytes(folder / (c.aside + ending)), "its" + ending);
        }
        for (const std::string& name : c.there) {
            EXPECT_EQ(test::file_bytes(folder / name), name) << "never over another file";
        }
    }
}

// The window and picmove-cli, or two picmove-cli runs, may start at once on a machine that has
// no ledger yet: each must take the file the other made.
TEST(LedgerFileTest, ProgramsThatMakeTheFileAtOnceEachTakeIt) {
    constexpr int kRounds = 50;
    constexpr int kPrograms = 4;
    const picmove::test::TestFolder folder;
    for (int round = 0; round < kRounds; ++round) {
        // Nothing here makes the folder named after the round, so the threads also compete to
        // create the ledger's parent folder.
        const fs::path file = folder / std::to_string(round) / "uploads.sqlite";
        std::atomic<int> ready{0};
        // Sized before the threads start: each thread writes its own slot and the vector does not
        // grow, so no lock is needed.
        std::vector<std::string> failures(kPrograms);
        std::vector<std::thread> programs;
        for (int i = 0; i < kPrograms; ++i) {
            programs.emplace_back([&, i] {
                ++ready;
                // Holds each thread until all four are running. Without it the first could finish
                // before the last starts, and the calls would not overlap.
                while (ready.load() < kPrograms) {
                    std::this_thread::yield();
                }
                if (Result<> prepared = prepare_ledger_file(file); !prepared) {
                    failures[static_cast<std::size_t>(i)] = prepared.reason();
                }
            });
        }
        // The joins must come before the failures are read, and before the locals the threads hold
        // by reference go away.
        for (std::thread& program : programs) {
            program.join();
        }
        for (const std::string& failure : failures) {
            EXPECT_EQ(failure, "") << "round " << round;
        }
    }
}

}  // namespace
}  // namespace picmove::ledger
