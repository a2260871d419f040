#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace picmove::cli {

inline constexpr const char* kMoveUsage =
    "用法：picmove-cli move 数据包… | 文件夹 [--recursive] [--options 配置文件] [--rules 规则文件 "
    "| --service 服务地址]\n"
    "                        [--upload --folder 文件夹编号 [--public true|false] "
    "[--watermark true|false] [--upload-again]]\n"
    "                        [--report 报告文件 | --no-report]\n";

// picmove-cli move PACKAGE… | DIR [--recursive] [--options PATH] [--rules FILE | --service URL]
//                          [--upload --folder ID [--public true|false] [--watermark true|false]]
//                          [--report PATH | --no-report]
// Lists the package as list does and moves its pictures with the options of the options file
// (the program's own when none is given): into the picture folder, or with --upload into folder
// ID of the image space logged into in the window, two workers at a time, as the login window's
// choices would have it (--public defaults to true as its ticked box, --watermark to false). A
// picture the upload ledger holds for that folder is taken from it unless --upload-again; what
// goes up is recorded either way, for the next run.
// Before an uploading run the folders are read with the window's login: without a login, with a
// login no longer accepted or with an ID not among the folders nothing is moved. Log lines and
// the progress go to err, the completion figures to out; the login never appears in either.
// Ctrl+C stops the run and saves what is finished. After the completion figures, out gets a table
// of the rows by source host and the run report's path: beside the package, at --report PATH, or
// none with --no-report.
// Several packages, or a folder of them (every .csv directly in it, --recursive: below it too,
// but not the backups and reports the program writes), run one after another on one network and
// one login, each with its own picture folder, backup, report and save; --report PATH then names
// a folder. A package that fails does not keep the others from running; a stop signal or an ended
// login leaves the packages after the current one untouched. A summary table ends the output.
// Returns 0 when every package was saved, 1 when one could not be saved or was not started (or
// the arguments, the options file, the rule file or the image-space login are wrong), 2 when one
// cannot be read: the highest of the packages.
int run_move(const std::vector<std::string>& args, const std::filesystem::path& program_dir,
             std::ostream& out, std::ostream& err);

}  // namespace picmove::cli
