#pragma once

// Whether the marketplace protects a picture just uploaded, asked of its publishing system as
// the item publishing page asks it. The check needs an item id of that system, which one
// submission of the publishing form gives; the check keeps it for the rest of the process.

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "imagespace/marketplace.h"
#include "imagespace/session.h"
#include "text/result.h"

namespace picmove::net {
class Network;
}

namespace picmove::imagespace {

class ProtectionCheck {
  public:
    // One for the process; it must outlive every worker that checks.
    ProtectionCheck(net::Network& network, Marketplace market, Session& session);

    // True: the picture counts as protected. A failure when the check could not be made (no
    // answer, or an empty one): nothing is then known about the picture. The requests carry the
    // session's cookies and fold the cookies of their answers back into it.
    Result<bool> picture_is_protected(std::string_view picture_address,
                                      const std::atomic<bool>* stop = nullptr);

    std::string item_id() const;

  private:
    void obtain_item_id(const std::atomic<bool>* stop);

    net::Network& network_;
    Marketplace market_;
    Session& session_;
    mutable std::mutex item_mutex_;
    std::string item_id_;  // empty until a submission of the form gives one
};

}  // namespace picmove::imagespace
