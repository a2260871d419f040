// What picmove-cli does with its first argument before any command runs, in-process.

#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_folders.h"
#include "cli/cli_list.h"
#include "cli/move/cli_move.h"
#include "cli/move/cli_uploads.h"

namespace picmove::cli {
namespace {

// The expected usage is put together from the four commands' own texts in a fixed order, so a
// command whose text is left out or moved shows up here.
TEST(CommandLine, TheUsageAnswersHelpAndNoCommandAndIsTheMessageAfterAWrongOne) {
    const std::string usage = std::string(kListUsage) + kMoveUsage + kFoldersUsage + kUploadsUsage;
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        std::string out;
        std::string err;
    };
    // An empty command line prints the usage to err yet ends with 0, while an unknown word prints
    // the same text there and ends with 1. Command names keep their letter case, so "LIST" is
    // unknown.
    const Case cases[] = {
        {{}, 0, "", usage},
        {{"--help"}, 0, usage, ""},
        {{"--version"}, 0, "picmove-cli " PICMOVE_VERSION "\n", ""},
        {{"lsit", "a.csv"}, 1, "", usage},
        {{"LIST"}, 1, "", usage},
        {{"--help", "move"}, 0, usage, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"picmove-cli"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        // argv points into the strings of words, so words must be complete before this loop and
        // stay unchanged until the call returns.
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        SCOPED_TRACE(words.size() > 1 ? words[1] : "(none)");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(run_command_line(static_cast<int>(argv.size()), argv.data(), out, err),
                  c.exit_code);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
    }
}

}  // namespace
}  // namespace picmove::cli
