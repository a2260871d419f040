// The net under picmove-cli's commands: what escapes a command ends it with exit 2 and a line that
// says what happened, and a command that returns keeps its own exit code.

#include "cli/command_guard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace picmove::cli {
namespace {

TEST(CommandGuard, AnEscapedExceptionEndsTheCommandWithExitTwoAndItsWords) {
    struct Case {
        const char* name;
        std::function<int()> command;
        int exit_code;
        std::string err;
    };
    const Case cases[] = {
        {"returns", [] { return 1; }, 1, ""},
        {"file system",
         []() -> int {
             throw std::filesystem::filesystem_error(
                 "status", "/tmp/x.csv", std::make_error_code(std::errc::filename_too_long));
         },
         2, "picmove-cli: 出现意外错误，命令已中止（文件名或路径太长：/tmp/x.csv）\n"},
        {"system",
         []() -> int {
             throw std::system_error(std::make_error_code(std::errc::too_many_files_open), "x");
         },
         2, "picmove-cli: 出现意外错误，命令已中止（本程序打开的文件太多）\n"},
        {"allocation", []() -> int { throw std::bad_alloc(); }, 2,
         "picmove-cli: 出现意外错误，命令已中止（内存不足）\n"},
        {"other", []() -> int { throw std::runtime_error("odd"); }, 2,
         "picmove-cli: 出现意外错误，命令已中止（odd）\n"},
        {"not an exception", []() -> int { throw 7; }, 2,
         "picmove-cli: 出现意外错误，命令已中止\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream err;
        EXPECT_EQ(run_guarded(c.command, err), c.exit_code);
        EXPECT_EQ(err.str(), c.err);
    }
}

}  // namespace
}  // namespace picmove::cli
