#pragma once

#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace picmove::app {

inline constexpr const char* kUsage =
    "用法：picmove [--options 配置文件] [数据包]\n"
    "  数据包              列出这个数据包里的图片地址，如同选择后点“添加到列表”；\n"
    "                      picmove 已在运行时交给它的窗口\n"
    "  --options 配置文件  使用这个配置文件，而不是默认的 options.ini\n"
    "  --version           显示版本号\n"
    "  --help              显示这段说明\n";

// What "--version" or "--help" answers on standard output instead of starting the window;
// nothing for any other command line. arguments are argv without the program's name.
std::optional<std::string> answer_without_window(const std::vector<std::string>& arguments);

// The package named on the command line, as an absolute path (a later start hands it to a window
// that runs in another folder); empty when none is named.
QString package_argument(const QStringList& arguments);

// The options file named by "--options PATH" or "--options=PATH", if any.
std::optional<std::filesystem::path> options_argument(const QStringList& arguments);

}  // namespace picmove::app
