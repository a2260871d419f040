#pragma once

// The upload step of a run that moves pictures into the seller's image space: the picture goes
// up (once more when the first attempt gives no address), is checked for protection when the
// options ask for it, and its row is rewritten to the uploaded address; a protected picture is
// deleted from the image space and its address from the package.

#include <atomic>

#include "config/moving_options.h"
#include "engine/upload_step.h"
#include "imagespace/marketplace.h"
#include "imagespace/picture_upload.h"
#include "imagespace/protection_check.h"
#include "imagespace/session.h"

namespace picmove::net {
class Network;
}

namespace picmove::imagespace {

class ImageSpaceUpload final : public engine::UploadStep {
  public:
    // Everything passed outlives the step; the options are read at the moment they are used.
    ImageSpaceUpload(net::Network& network, Marketplace market, Session& session,
                     const PictureUploader& uploader, ProtectionCheck& check,
                     const config::OptionsView& options);

    engine::UploadOutcome upload_row(const engine::RowInHand& row, const engine::Picture& picture,
                                     engine::PackageText& package, const text::LogSink& log,
                                     const std::atomic<bool>& stop) override;

  private:
    net::Network& network_;
    Marketplace market_;
    Session& session_;
    const PictureUploader& uploader_;
    ProtectionCheck& check_;
    const config::OptionsView& options_;
};

}  // namespace picmove::imagespace
