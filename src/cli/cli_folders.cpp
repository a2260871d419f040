/*
 * Lists the image space folders of the login kept in the window's cookie jar. Options, settings
 * and jar are settled in turn, each stopping the command on failure, before a Network is built
 * from them and the folders are requested. Rows go to out and messages to err, so the list can be
 * piped on its own.
 */
#include "cli/cli_folders.h"

#include <optional>

#include "base/text/encoding.h"
#include "cli/cli_arguments.h"
#include "cli/move/cookie_jar.h"
#include "cli/move/window_login.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "engine/run/network_limits.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"
#include "net/network.h"

namespace picmove::cli {
namespace {

constexpr int kExitListed = 0;
constexpr int kExitNotListed = 1;

struct FoldersArguments {
    // Left empty, it makes load_command_options use the program's own file.
    std::optional<std::string> options;  // --options PATH
};

// nullopt after a message and the usage on err.
std::optional<FoldersArguments> parse_folders_arguments(const std::vector<std::string>& args,
                                                        std::ostream& err) {
    FoldersArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // "--options" as the last argument fails this test and falls through to the error below,
        // which then picks the message about the missing value.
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
    // The folders are read with the limits every request of the program keeps.
    const std::optional<config::Settings> checked = command_settings(*ini, err);
    if (!checked) {
        return kExitNotListed;
    }
    const config::Settings& settings = *checked;
    const imagespace::Marketplace market = imagespace::marketplace_of(settings);
    const std::optional<std::filesystem::path> jar = window_login_jar(err);
    if (!jar) {
        return kExitNotListed;
    }
    net::NetworkSettings network_settings = engine::network_settings(settings);
    // The jar has to be in the settings before the Network is constructed from them, as the login
    // comes from its cookies.
    network_settings.cookie_jar = *jar;
    network_settings.session_cookies_from_jar = true;
    net::Network network(network_settings);
    report_unwritable_jar(network.cookie_store(), err);
    imagespace::Session session;
    const std::optional<imagespace::FolderList> folders =
        logged_in_folders(network, market, session, err);
    // Only a missing list is a failure. A list with no folders prints nothing and still returns 0.
    if (!folders) {
        return kExitNotListed;
    }
    for (const imagespace::Folder& folder : *folders) {
        // Ids and names are held in GBK, while the output is UTF-8.
        out << base::gbk_to_utf8(folder.id) << '\t' << base::gbk_to_utf8(folder.name) << '\n';
    }
    out.flush();
    return kExitListed;
}

}  // namespace picmove::cli
