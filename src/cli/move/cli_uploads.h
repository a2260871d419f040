#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace picmove::cli {

inline constexpr const char* kUploadsUsage =
    "用法：picmove-cli uploads [--options 配置文件] [--folder 文件夹编号 | --forget-folder "
    "文件夹编号]\n";

// picmove-cli uploads [--options PATH] [--folder ID | --forget-folder ID]
// What the upload ledger holds for the seller logged in in the window: "TIME<TAB>FOLDER<TAB>
// ADDRESS<TAB>SIZE" (UTF-8) per line on out, oldest first, for every folder or folder ID; with
// --forget-folder the entries of that folder are dropped, so its pictures upload again. Returns
// 0 when listed or dropped, 1 when there is no login naming the seller, the ledger cannot be
// used or the arguments or the options file are wrong.
int run_uploads(const std::vector<std::string>& args, const std::filesystem::path& program_dir,
                std::ostream& out, std::ostream& err);

}  // namespace picmove::cli
