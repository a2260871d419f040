#pragma once

// A direct request that carries the session's cookie text and folds the cookies of its answer
// back into the session, as every image-space request after the login does.

#include "imagespace/session/session.h"
#include "net/direct_request.h"

namespace picmove::imagespace {

net::HttpReply send_with_session(net::Network& network, Session& session,
                                 net::DirectRequestArgs args);

}  // namespace picmove::imagespace
