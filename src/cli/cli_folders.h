#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace picmove::cli {

inline constexpr const char* kFoldersUsage = "用法：picmove-cli folders [--options 配置文件]\n";

// picmove-cli folders [--options PATH]
// The folders of the image space the seller logged into in the window, read with the login
// cookies of the window's cookie store: "ID<TAB>NAME" (UTF-8) per line on out, messages on err.
// Returns 0 when folders were listed, 1 when there is no login, the login is no longer accepted
// or the arguments or the options file are wrong.
int run_folders(const std::vector<std::string>& args, const std::filesystem::path& program_dir,
                std::ostream& out, std::ostream& err);

}  // namespace picmove::cli
