#include "imagespace/upload/picture_delete.h"

#include <utility>

#include "imagespace/session/session_request.h"
#include "imagespace/upload/protection_texts.h"

namespace picmove::imagespace {

Result<> delete_uploaded_picture(net::Network& network, const Marketplace& market, Session& session,
                                 std::string_view file_id, const std::atomic<bool>* stop) {
    net::DirectRequestArgs args;
    args.address = batch_delete_address(market, file_id);
    args.extra_headers = delete_headers(market);
    args.stop = stop;
    const net::HttpReply reply = send_with_session(network, session, std::move(args));
    if (!reply.completed) {
        return Failure{"图片空间的图片无法删除：" + reply.error};
    }
    return {};
}

}  // namespace picmove::imagespace
