#include "imagespace/session/folder_refresh.h"

#include "net/direct_request.h"

namespace picmove::imagespace {

FolderRefresh refresh_folders(net::Network& network, const Marketplace& market, Session& session,
                              const std::atomic<bool>* stop) {
    net::DirectRequestArgs args;
    args.address = manager_page_address(market);
    args.stop = stop;
    // No cookie text of our own: the store adds the cookies of the login.
    const net::HttpReply reply = net::direct_request(network, args);
    FolderRefresh refresh;
    if (!reply.completed) {
        refresh.detail = reply.error;
        refresh.problem = reply.failure == net::ReplyFailure::cancelled ? RefreshProblem::cancelled
                          : reply.failure == net::ReplyFailure::certificate
                              ? RefreshProblem::certificate_refused
                              : RefreshProblem::no_answer;
        if (refresh.problem != RefreshProblem::cancelled) {
            session.replace_folder_ids({});
        }
        return refresh;
    }
    refresh.folders = folders_of(reply.body);
    std::vector<std::string> ids;
    ids.reserve(refresh.folders.size());
    for (const Folder& folder : refresh.folders) {
        ids.push_back(folder.id);
    }
    session.replace_folder_ids(std::move(ids));
    if (refresh.folders.empty()) {
        refresh.problem = RefreshProblem::not_logged_in;
    }
    return refresh;
}

LoginState login_state(net::Network& network, const Marketplace& market,
                       const std::atomic<bool>* stop) {
    net::DirectRequestArgs args;
    args.address = manager_page_address(market);
    args.stop = stop;
    const net::HttpReply reply = net::direct_request(network, args);
    if (!reply.completed) {
        return LoginState::unknown;
    }
    // Only a login that was accepted could choose a folder, so a page without any is a login
    // the marketplace no longer takes.
    return folders_of(reply.body).empty() ? LoginState::not_accepted : LoginState::accepted;
}

std::string refresh_problem_text(const FolderRefresh& refresh) {
    switch (refresh.problem) {
        case RefreshProblem::none:
            return {};
        case RefreshProblem::not_logged_in:
            return "图片空间没有列出文件夹：还未登录，或登录已失效，请在上面的窗口中登录后再点刷新";
        case RefreshProblem::certificate_refused:
            return "图片空间的证书不被信任，无法读取文件夹（" + refresh.detail + "）";
        case RefreshProblem::no_answer:
            return "无法读取图片空间的文件夹（" + refresh.detail + "）";
        case RefreshProblem::cancelled:
            return "读取文件夹已取消";
    }
    return {};
}

}  // namespace picmove::imagespace
