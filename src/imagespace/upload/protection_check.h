#pragma once

// Whether the marketplace protects a picture just uploaded, asked of its publishing system as
// the item publishing page asks it. The check needs an item id of that system, which one
// submission of the publishing form gives; the check keeps it for the rest of the process.

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "base/result.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"

namespace picmove::net {
class Network;
}

namespace picmove::imagespace {

// Why no picture can be checked when the settings give no signature of the publishing form.
inline constexpr std::string_view kNoFormSignature =
    "设置中没有发布表单的签名（SETTINGS 节的 form_signature），无法进行图片保护检查";

// Why an answer without "pass" says nothing.
inline constexpr std::string_view kUnlikePassAnswers =
    "数据服务的答复与检查通过时的答复格式不同，看不出图片是否有保护";
inline constexpr std::string_view kNoPassAnswerYet =
    "数据服务还没有给出过检查通过的答复，看不出答复中没有 pass 是否表示图片有保护";

class ProtectionCheck {
  public:
    // One for the process; it must outlive every worker that checks.
    ProtectionCheck(net::Network& network, Marketplace market, Session& session);

    enum class Verdict {
        passed,
        protected_picture,
        // The answer lacks "pass", but no pass answer has shown yet what the service's answers
        // look like: it may be a refusal or a busy service. Asked again later, it may tell.
        undecided,
    };

    // What the data service says of the picture. A failure, with the reason, when the check
    // could not be made: no signature, no item id, an answer that is not clearly the data
    // service's own, or one without "pass" in another form than its pass answers; nothing is
    // then known about the picture. The requests carry the session's cookies and fold the
    // cookies of their answers back into it.
    Result<Verdict> check(std::string_view picture_address,
                          const std::atomic<bool>* stop = nullptr);

    // Whether a pass answer has come in this process, so that an answer without "pass" can be
    // judged.
    bool knows_pass_answers() const;

    std::string item_id() const;

  private:
    // Empty when an item id was found; otherwise why none was.
    std::string obtain_item_id(const std::atomic<bool>* stop);

    net::Network& network_;
    Marketplace market_;
    Session& session_;
    mutable std::mutex item_mutex_;
    std::string item_id_;               // empty until a submission of the form gives one
    std::set<std::string> pass_forms_;  // under item_mutex_
};

}  // namespace picmove::imagespace
