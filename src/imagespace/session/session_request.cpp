#include "imagespace/session/session_request.h"

#include <utility>

namespace picmove::imagespace {

net::HttpReply send_with_session(net::Network& network, Session& session,
                                 net::DirectRequestArgs args) {
    args.cookie_text = session.cookie_text();
    net::HttpReply reply = net::direct_request(network, args);
    session.merge_received_cookies(reply.cookies);
    return reply;
}

}  // namespace picmove::imagespace
