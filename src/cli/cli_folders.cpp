#include "cli/cli_folders.h"

#include <optional>
#include <system_error>

#include "cli/cli_arguments.h"
#include "cli/cookie_jar.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "imagespace/folder_refresh.h"
#include "imagespace/marketplace.h"
#include "imagespace/session.h"
#include "net/network.h"
#include "text/encoding.h"

namespace picmove::cli {
namespace {

constexpr int kExitListed = 0;
constexpr int kExitNotListed = 1;

constexpr const char* kNoLogin = "picmove-cli: 没有图片空间的登录，请先在窗口程序里登录图片空间\n";
constexpr const char* kLogInAgain = "请在窗口程序里重新登录图片空间";

struct FoldersArguments {
    std::optional<std::string> options;  // --options PATH
};

// nullopt after a message and the usage on err.
std::optional<FoldersArguments> parse_folders_arguments(const std::vector<std::string>& args,
                                                        std::ostream& err) {
    FoldersArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--options" && i + 1 < args.size()) {
            parsed.options = args[++i];
            continue;
        }
        err << (args[i] == "--options" ? "picmove-cli: --options 后面缺少参数\n"
                                       : "picmove-cli: 无法识别的参数：" + args[i] + "\n")
            << kFoldersUsage;
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

int run_folders(const std::vector<std::string>& args, const std::filesystem::path& program_dir,
                std::ostream& out, std::ostream& err) {
    const std::optional<FoldersArguments> parsed = parse_folders_arguments(args, err);
    if (!parsed) {
        return kExitNotListed;
    }
    const std::optional<config::IniFile> ini =
        load_command_options(parsed->options, program_dir, err);
    if (!ini) {
        return kExitNotListed;
    }
    const config::Settings settings = config::read_settings(*ini);
    const imagespace::Marketplace market = imagespace::marketplace_of(settings);

    // A jar that is not there holds no login; opening it would make an empty one.
    const std::filesystem::path jar = window_cookie_jar();
    std::error_code absent;
    if (jar.empty() || !std::filesystem::is_regular_file(jar, absent)) {
        err << kNoLogin;
        return kExitNotListed;
    }
    net::NetworkSettings network_settings;
    network_settings.cookie_jar = jar;
    network_settings.ca_bundle = settings.ca_bundle;
    network_settings.max_body_size = settings.max_picture_size;
    network_settings.low_speed_limit = settings.low_speed_limit;
    network_settings.low_speed_time = settings.low_speed_time;
    net::Network network(network_settings);
    if (imagespace::login_cookies(network.cookie_store(), market).empty()) {
        err << kNoLogin;
        return kExitNotListed;
    }

    imagespace::Session session;
    const Result<imagespace::FolderList> folders =
        imagespace::refresh_folders(network, market, session);
    if (!folders) {
        err << "picmove-cli: " << folders.reason() << "，登录可能已不再有效，" << kLogInAgain
            << "\n";
        return kExitNotListed;
    }
    if (folders->ids.empty()) {
        err << "picmove-cli: 图片空间没有列出文件夹，登录已不再有效，" << kLogInAgain << "\n";
        return kExitNotListed;
    }
    for (std::size_t i = 0; i < folders->ids.size(); ++i) {
        const std::string name =
            i < folders->names.size() ? text::gbk_to_utf8(folders->names[i]) : std::string();
        out << text::gbk_to_utf8(folders->ids[i]) << '\t' << name << '\n';
    }
    out.flush();
    return kExitListed;
}

}  // namespace picmove::cli
