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

// Why no picture can be checked when the settings give no signature of the publishing form.
inline constexpr std::string_view kNoFormSignature =
    "设置中没有发布表单的签名（SETTINGS 节的 form_signature），无法进行图片保护检查";

class ProtectionCheck {
  public:
    // One for the process; it must outlive every worker that checks.
    ProtectionCheck(net::Network& network, Marketplace market, Session& session);

    // True: the picture counts as protected. A failure, with the reason, when the check could
    // not be made: no signature, no item id, or an answer that is not clearly the data service's
    // own; nothing is then known about the picture. The requests carry the session's cookies and
    // fold the cookies of their answers back into it.
    Result<bool> picture_is_protected(std::string_view picture_address,
                                      const std::atomic<bool>* stop = nullptr);

    std::string item_id() const;

  private:
    // Empty when an item id was found; otherwise why none was.
    std::string obtain_item_id(const std::atomic<bool>* stop);

    net::Network& network_;
    Marketplace market_;
    Session& session_;
    mutable std::mutex item_mutex_;
    std::string item_id_;  // empty until a submission of the form gives one
};

}  // namespace picmove::imagespace
