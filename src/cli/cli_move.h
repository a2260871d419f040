#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace picmove::cli {

inline constexpr const char* kMoveUsage =
    "用法：picmove-cli move 数据包 [--options 配置文件] [--rules 规则文件 | --service 服务地址]\n";

// picmove-cli move PACKAGE [--options PATH] [--rules FILE | --service URL]
// Lists the package as list does and moves its pictures into the picture folder with the options
// of the options file (the program's own when none is given). Log lines and the progress go to
// err, the completion figures to out. Ctrl+C stops the run and saves what is finished.
// Returns 0 when the package was saved, 1 when it could not be saved (or the arguments, the
// options file or the rule file are wrong), 2 when the package cannot be read.
int run_move(const std::vector<std::string>& args, const std::filesystem::path& program_dir,
             std::ostream& out, std::ostream& err);

}  // namespace picmove::cli
