#include "cli/move/window_login.h"

#include <algorithm>
#include <system_error>

#include "base/text/encoding.h"
#include "cli/move/cookie_jar.h"
#include "imagespace/session/folder_refresh.h"
#include "net/network.h"

namespace picmove::cli {
namespace {

constexpr const char* kNoLogin = "picmove-cli: 没有图片空间的登录，请先在窗口程序里登录图片空间\n";
constexpr const char* kLogInAgain = "请在窗口程序里重新登录图片空间";

// "true" or "false", as the login window's boxes give them; nullopt for anything else.
std::optional<bool> flag_value(const std::string& value) {
    if (value == "true" || value == "false") {
        return value == "true";
    }
    return std::nullopt;
}

}  // namespace

Result<std::optional<UploadChoice>> upload_choice_of(const PackageArguments& arguments) {
    const bool upload = has_flag(arguments, "--upload");
    if (!upload) {
        for (const auto& [name, value] : arguments.values) {
            if (name != "--report") {
                return Failure{name + " 只能与 --upload 一起使用"};
            }
        }
        if (has_flag(arguments, "--upload-again")) {
            return Failure{"--upload-again 只能与 --upload 一起使用"};
        }
        return std::optional<UploadChoice>();
    }
    UploadChoice choice;
    const auto folder = arguments.values.find("--folder");
    if (folder == arguments.values.end() || folder->second.empty()) {
        return Failure{"--upload 需要用 --folder 指定图片空间的文件夹编号"};
    }
    choice.folder_id = folder->second;
    for (const auto& [name, flag] : {std::pair{"--public", &choice.public_pictures},
                                     std::pair{"--watermark", &choice.watermark}}) {
        const auto given = arguments.values.find(name);
        if (given == arguments.values.end()) {
            continue;
        }
        const std::optional<bool> value = flag_value(given->second);
        if (!value) {
            return Failure{std::string(name) + " 的值只能是 true 或 false：" + given->second};
        }
        *flag = *value;
    }
    return std::optional<UploadChoice>(choice);
}

std::optional<std::filesystem::path> window_login_jar(std::ostream& err) {
    const std::filesystem::path jar = window_cookie_jar();
    std::error_code absent;
    if (jar.empty() || !std::filesystem::is_regular_file(jar, absent)) {
        err << kNoLogin;
        return std::nullopt;
    }
    return jar;
}

std::optional<imagespace::FolderList> logged_in_folders(net::Network& network,
                                                        const imagespace::Marketplace& market,
                                                        imagespace::Session& session,
                                                        std::ostream& err) {
    if (imagespace::login_cookies(network.cookie_store(), market).empty()) {
        err << kNoLogin;
        return std::nullopt;
    }
    imagespace::FolderRefresh refresh = imagespace::refresh_folders(network, market, session);
    switch (refresh.problem) {
        case imagespace::RefreshProblem::none:
            return std::move(refresh.folders);
        case imagespace::RefreshProblem::not_logged_in:
            err << "picmove-cli: 图片空间没有列出文件夹，登录已不再有效，" << kLogInAgain << "\n";
            return std::nullopt;
        case imagespace::RefreshProblem::certificate_refused:
            // Logging in again would not help: the connection itself is not trusted.
            err << "picmove-cli: " << imagespace::refresh_problem_text(refresh)
                << "，请检查 ca_bundle 设置或网络环境\n";
            return std::nullopt;
        case imagespace::RefreshProblem::no_answer:
        case imagespace::RefreshProblem::cancelled:
            break;
    }
    err << "picmove-cli: " << imagespace::refresh_problem_text(refresh) << "，登录可能已不再有效，"
        << kLogInAgain << "\n";
    return std::nullopt;
}

bool confirm_upload_session(net::Network& network, const imagespace::Marketplace& market,
                            const UploadChoice& choice, imagespace::Session& session,
                            std::ostream& err) {
    const std::optional<imagespace::FolderList> folders =
        logged_in_folders(network, market, session, err);
    if (!folders) {
        return false;
    }
    const std::string folder_id = base::utf8_to_gbk(choice.folder_id);
    const bool listed = std::any_of(folders->begin(), folders->end(),
                                    [&](const imagespace::Folder& f) { return f.id == folder_id; });
    if (!listed) {
        err << "picmove-cli: 图片空间里没有编号为 " << choice.folder_id
            << " 的文件夹，文件夹的编号可用 picmove-cli folders 查看\n";
        return false;
    }
    const imagespace::LoginChoice login{folder_id, choice.public_pictures, choice.watermark};
    if (!session.confirm(imagespace::login_cookies(network.cookie_store(), market), login)) {
        // The cookies were there a moment ago; only a store emptied meanwhile gets here.
        err << kNoLogin;
        return false;
    }
    return true;
}

}  // namespace picmove::cli
