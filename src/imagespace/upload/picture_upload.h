#pragma once

// Posting one picture into the seller's image space. Each upload takes at least 1.4 s from its
// start to its return, failed ones too, so that two workers stay within what the upload service
// accepts from one seller.

#include <atomic>
#include <chrono>
#include <functional>
#include <string_view>

#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"
#include "imagespace/upload/upload_request.h"

namespace picmove::net {
class Network;
}

namespace picmove::imagespace {

inline constexpr std::chrono::milliseconds kUploadPace{1400};

// The clock and the sleep the pace is kept with; tests keep it without waiting.
struct Pacing {
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::milliseconds)> sleep;

    static Pacing real();
};

class PictureUploader {
  public:
    PictureUploader(net::Network& network, Marketplace market, Pacing pacing = Pacing::real());

    // Runs with the verdict as soon as the answer is in, before the pace's pause: what must not
    // be lost to a kill during that pause is done there.
    using Answered = std::function<void(const UploadVerdict&)>;

    // The values of the answer, empty where it lacks them, and why the upload cannot be used
    // when it cannot. The login cookies come from the cookie store.
    UploadVerdict upload(std::string_view picture, const UploadTarget& target,
                         std::string_view width, const std::atomic<bool>* stop = nullptr,
                         const Answered& answered = nullptr) const;

  private:
    net::Network& network_;
    Marketplace market_;
    Pacing pacing_;
};

}  // namespace picmove::imagespace
