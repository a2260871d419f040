#pragma once

// Removing an uploaded picture from the seller's image space, as the manager page's batch
// delete does it.

#include <atomic>
#include <string_view>

#include "base/result.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"

namespace picmove::net {
class Network;
}

namespace picmove::imagespace {

// The answer says nothing we act on; a failure only when none came. The request carries the
// session's cookies and folds the cookies of its answer back into it.
Result<> delete_uploaded_picture(net::Network& network, const Marketplace& market, Session& session,
                                 std::string_view file_id, const std::atomic<bool>* stop = nullptr);

}  // namespace picmove::imagespace
