#pragma once

// The upload step of a run that moves pictures into the seller's image space: the picture goes
// up (once more when the first attempt gives no usable address), is checked for protection when
// the options ask for it, and its row is rewritten to the uploaded address; a protected picture
// is deleted from the image space and its address from the package.
//
// What the marketplace answers beyond its known answers decides nothing against the seller: an
// upload that cannot be used is deleted again and its row kept, a check that cannot be made
// keeps the picture, and a login the marketplace no longer takes pauses the run instead of
// failing every row after it.

#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "config/moving_options.h"
#include "engine/run/upload_step.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"
#include "imagespace/upload/picture_upload.h"
#include "imagespace/upload/protection_check.h"
#include "imagespace/upload/run_uploads.h"
#include "imagespace/upload/upload_memory.h"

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

    // The ledger of uploads (it outlives the step; nothing: none), the login cookie that names
    // the seller, and whether a picture uploaded earlier is taken from it instead of uploaded
    // again. What a run uploads is recorded either way.
    void use_ledger(ledger::UploadLedger* ledger, std::string account_cookie, bool reuse_earlier);

    void run_starting(const base::LogSink& log) override;
    engine::UploadEnd upload_row(const engine::RowInHand& row, const engine::Picture& picture,
                                 engine::PackageText& package, const base::LogSink& log,
                                 const std::atomic<bool>& stop) override;
    std::vector<engine::SettledRow> settle_held(bool run_end) override;
    void run_ended() override;

  private:
    // The uploaded file of an answer that cannot be used leaves the image space again.
    void delete_unusable(const UploadVerdict& verdict);
    // The upload of a picture no earlier row of the run has sent up.
    engine::UploadEnd upload_new(const engine::RowInHand& row, const engine::Picture& picture,
                                 const PictureUpload& upload, const std::string& key,
                                 engine::PackageText& package, const base::LogSink& log,
                                 const std::atomic<bool>& stop);
    // The protection check of a picture that went up, and what becomes of its row; check says
    // what the check found. An answer without "pass" that cannot be judged before any pass
    // answer has come holds the row (check: held) until settle_held.
    engine::UploadEnd check_and_rewrite(const engine::RowInHand& row, const UploadResult& uploaded,
                                        engine::PackageText& package, const base::LogSink& log,
                                        RunUploads::Check& check, bool own_upload);
    // What becomes of the row of an uploaded picture on the check's verdict. A protected picture
    // leaves the image space only when this run uploaded it: an earlier run's upload may be in
    // another package.
    engine::UploadEnd apply_verdict(const engine::RowInHand& row, const UploadResult& uploaded,
                                    engine::PackageText& package, const base::LogSink& log,
                                    const Result<ProtectionCheck::Verdict>& verdict,
                                    RunUploads::Check& check, bool own_upload);
    // What the run and the ledger learn once the check of a picture is decided: of one this run
    // uploaded, and of one an earlier run uploaded.
    void finish_own_upload(const std::string& key, const PictureUpload& upload,
                           const UploadResult& values, RunUploads::Check check,
                           const engine::UploadEnd& end, const base::LogSink& log);
    void finish_earlier(const std::string& key, const ledger::UploadEntry& earlier,
                        const UploadResult& values, RunUploads::Check check,
                        const engine::UploadEnd& end, const base::LogSink& log);
    // A row whose picture an earlier run uploaded takes that address.
    engine::UploadEnd reuse_earlier(const engine::RowInHand& row,
                                    const ledger::UploadEntry& earlier, const std::string& key,
                                    engine::PackageText& package, const base::LogSink& log);
    // A row whose picture went up earlier in the run takes that upload's address and verdict.
    engine::UploadEnd reuse(const engine::RowInHand& row, const RunUploads::Uploaded& earlier,
                            engine::PackageText& package, const base::LogSink& log);
    // True the first time this run meets this reason.
    bool first_time(const std::string& reason);

    net::Network& network_;
    Marketplace market_;
    Session& session_;
    const PictureUploader& uploader_;
    ProtectionCheck& check_;
    const config::OptionsView& options_;
    std::mutex told_mutex_;
    std::set<std::string> told_;  // the reasons this run's log has given for unchecked pictures
    std::string passed_before_;   // under told_mutex_: this run's picture that passed earlier
    RunUploads run_uploads_;
    UploadMemory memory_;
};

}  // namespace picmove::imagespace
