#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace picmove::cli {

inline constexpr const char* kListUsage =
    "用法：picmove-cli list 数据包… [--options 配置文件] [--rules 规则文件 | --service 服务地址] "
    "[--protected] [--tmall536]\n";

// picmove-cli list PACKAGE… [--options PATH] [--rules FILE | --service URL] [--protected]
//                  [--tmall536]
// Rows go to out (UTF-8, one per line; with several packages after the package's name and a tab),
// log lines and errors to err. Returns the exit code: 2 when a package could not be read.
int run_list(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace picmove::cli
