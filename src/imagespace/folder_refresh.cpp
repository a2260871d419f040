#include "imagespace/folder_refresh.h"

#include "net/direct_request.h"

namespace picmove::imagespace {

Result<FolderList> refresh_folders(net::Network& network, const Marketplace& market,
                                   Session& session) {
    net::DirectRequestArgs args;
    args.address = manager_page_address(market);
    // No cookie text of our own: the store adds the cookies of the login.
    const net::HttpReply reply = net::direct_request(network, args);
    FolderList folders = folders_of(reply.body);
    session.replace_folder_ids(folders.ids);
    if (!reply.completed) {
        return Failure{"图片空间的文件夹无法读取：" + reply.error};
    }
    return folders;
}

}  // namespace picmove::imagespace
