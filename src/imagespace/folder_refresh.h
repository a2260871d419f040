#pragma once

// "刷新" in the login window: the seller's folders, read from the manager page with the login
// cookies the store holds.

#include "imagespace/folder_list.h"
#include "imagespace/marketplace.h"
#include "imagespace/session.h"
#include "text/result.h"

namespace picmove::net {
class Network;
}

namespace picmove::imagespace {

// The folders of the page in order; their ids replace the session's folder ids. A page that
// holds no folders (not logged in) gives empty lists; a request that gets no answer fails, and
// the session is then left without folder ids too.
Result<FolderList> refresh_folders(net::Network& network, const Marketplace& market,
                                   Session& session);

}  // namespace picmove::imagespace
