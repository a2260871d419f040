/*
 * Lists the upload ledger's entries for one seller, or drops those of one folder. The arguments
 * lead to the options file, that to the settings, and these with the window's cookie jar to the
 * account whose hash selects the entries. Each step needs the one before it, so the first failure
 * writes its message and ends the command with 1. The network object serves here for its cookie
 * store, from which the login is read. Folder IDs are UTF-8 on the command line and on out, but
 * GBK towards the ledger.
 */
#include "cli/move/cli_uploads.h"

#include <ctime>
#include <optional>

#include "base/text/encoding.h"
#include "cli/cli_arguments.h"
#include "cli/move/window_login.h"
#include "config/ini_file.h"
#include "config/settings.h"
#include "engine/run/network_limits.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"
#include "imagespace/upload/earlier_upload.h"
#include "ledger/upload_ledger.h"
#include "net/network.h"

namespace picmove::cli {
namespace {

constexpr int kExitDone = 0;
constexpr int kExitNotDone = 1;

// An option that was not given stays nullopt, which differs from one given with an empty value.
struct UploadsArguments {
    std::optional<std::string> options;        // --options PATH
    std::optional<std::string> folder;         // --folder ID
    std::optional<std::string> forget_folder;  // --forget-folder ID
};

// nullopt after a message and the usage on err.
std::optional<UploadsArguments> parse_uploads_arguments(const std::vector<std::string>& args,
                                                        std::ostream& err) {
    UploadsArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Points at the field the option fills, so that one assignment below serves all three;
        // nullptr marks an unknown argument. The next argument is taken as the value whatever it
        // looks like: "--folder --options" sets the folder to "--options". A repeated option keeps
        // its last value.
        std::optional<std::string>* value = args[i] == "--options"         ? &parsed.options
                                            : args[i] == "--folder"        ? &parsed.folder
                                            : args[i] == "--forget-folder" ? &parsed.forget_folder
                                                                           : nullptr;
        // An unknown argument in last place is reported as unknown, not as lacking a value,
        // because the null test decides the message.
        if (value == nullptr || i + 1 >= args.size()) {
            err << (value == nullptr ? "picmove-cli: 无法识别的参数：" + args[i] + "\n"
                                     : "picmove-cli: " + args[i] + " 后面缺少参数\n")
                << kUploadsUsage;
            return std::nullopt;
        }
        *value = args[++i];
    }
    if (parsed.folder && parsed.forget_folder) {
        err << "picmove-cli: --folder 与 --forget-folder 不能一起使用\n" << kUploadsUsage;
        return std::nullopt;
    }
    return parsed;
}

// Gives local time such as 2024-01-31 08:05:09, 19 characters that fit the buffer with room to
// spare. When the time cannot be converted or formatted, the plain number of seconds stands in, so
// the line keeps its first column.
std::string local_time_text(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    char text[32] = {};
    if (const std::tm* local = std::localtime(&time);
        local == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local) == 0) {
        return std::to_string(seconds);
    }
    return text;
}

}  // namespace

int run_uploads(const std::vector<std::string>& args, const std::filesystem::path& program_dir,
                std::ostream& out, std::ostream& err) {
    const std::optional<UploadsArguments> parsed = parse_uploads_arguments(args, err);
    if (!parsed) {
        return kExitNotDone;
    }
    const std::optional<config::IniFile> ini =
        load_command_options(parsed->options, program_dir, err);
    if (!ini) {
        return kExitNotDone;
    }
    const std::optional<config::Settings> settings = command_settings(*ini, err);
    if (!settings) {
        return kExitNotDone;
    }
    const std::optional<std::filesystem::path> jar = window_login_jar(err);
    if (!jar) {
        return kExitNotDone;
    }
    net::NetworkSettings network_settings = engine::network_settings(*settings);
    // Both fields have to be set before the network is built from these settings.
    network_settings.cookie_jar = *jar;
    network_settings.session_cookies_from_jar = true;
    net::Network network(network_settings);
    const imagespace::Marketplace market = imagespace::marketplace_of(*settings);
    const std::string account = imagespace::account_of(
        imagespace::login_cookies(network.cookie_store(), market), settings->account_cookie);
    // The account comes from the login cookie whose name the settings give; without it there is no
    // telling whose entries to show.
    if (account.empty()) {
        err << "picmove-cli: 窗口程序的登录中没有标明卖家的 " << settings->account_cookie
            << " cookie，无法查看上传记录，请先在窗口程序里登录图片空间\n";
        return kExitNotDone;
    }
    const Result<ledger::AccountHash> seller = ledger::AccountHash::of_cookie_value(account);
    Result<ledger::UploadLedger> uploads =
        ledger::UploadLedger::open(jar->parent_path() / "uploads.sqlite");
    // Both results are already there, so one test covers them; when both failed, the hash's reason
    // is the one shown.
    if (!seller || !uploads) {
        err << "picmove-cli: 上传记录无法使用（" << (seller ? uploads.reason() : seller.reason())
            << "）\n";
        return kExitNotDone;
    }
    if (parsed->forget_folder) {
        if (const Result<> forgotten = uploads->forget_folder(
                *seller, settings->upload_host, base::utf8_to_gbk(*parsed->forget_folder));
            !forgotten) {
            err << "picmove-cli: 上传记录无法使用（" << forgotten.reason() << "）\n";
            return kExitNotDone;
        }
        return kExitDone;
    }
    // nullopt asks for the entries of every folder, while a given ID is converted to the ledger's
    // GBK first.
    const std::optional<std::string> folder =
        parsed->folder ? std::optional(base::utf8_to_gbk(*parsed->folder)) : std::nullopt;
    const Result<std::vector<ledger::ListedUpload>> listed = uploads->entries(*seller, folder);
    if (!listed) {
        err << "picmove-cli: 上传记录无法使用（" << listed.reason() << "）\n";
        return kExitNotDone;
    }
    for (const ledger::ListedUpload& upload : *listed) {
        out << local_time_text(upload.time) << '\t' << base::gbk_to_utf8(upload.folder_id) << '\t'
            << upload.address << '\t' << upload.size << '\n';
    }
    out.flush();
    return kExitDone;
}

}  // namespace picmove::cli
