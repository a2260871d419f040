#pragma once

// What the seller's image space already holds from earlier runs, as the upload ledger remembers
// it: a picture uploaded before into the same folder, the same way, by the same seller, is not
// uploaded again while the image host still serves it. The memory never stops a run: when the
// ledger fails, or the login names no seller, the run goes on without it and its log says so
// once. Every member may be called from any thread.

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "imagespace/earlier_upload.h"
#include "imagespace/marketplace.h"
#include "imagespace/run_uploads.h"
#include "imagespace/session.h"
#include "imagespace/upload_request.h"
#include "ledger/upload_ledger.h"
#include "text/log_sink.h"

namespace picmove::net {
class Network;
}

namespace picmove::imagespace {

class UploadMemory {
  public:
    UploadMemory(net::Network& network, Marketplace market, Session& session);

    // The ledger to remember in (it outlives the memory; nothing: none) and the login cookie
    // that names the seller.
    void use(ledger::UploadLedger* ledger, std::string account_cookie);

    // A new run asks the image host afresh and tries a ledger that failed in the last one again.
    void run_starting();

    // The earlier upload of this picture that the image host still serves, or nothing. An entry
    // whose picture the host no longer has is forgotten.
    std::optional<ledger::UploadEntry> earlier(const PictureUpload& upload,
                                               const std::atomic<bool>& stop,
                                               const text::LogSink& log);
    void remember(const PictureUpload& upload, const UploadResult& uploaded,
                  ledger::ProtectionCheck check, const text::LogSink& log);
    // What the check of an upload remembered as not checked found: a protected picture has left
    // the image space again and is forgotten; the others keep the check's word.
    void settle(const PictureUpload& upload, const UploadResult& uploaded, RunUploads::Check check,
                const text::LogSink& log);
    // An entry whose picture has now passed the check.
    void passed(ledger::UploadEntry entry, const text::LogSink& log);

  private:
    // Nothing when the run goes without the ledger.
    std::optional<ledger::UploadKey> key_of(const PictureUpload& upload, const text::LogSink& log);
    // The ledger failed: the rest of the run goes without it.
    void give_up(const std::string& reason, const text::LogSink& log);

    net::Network& network_;
    Marketplace market_;
    Session& session_;
    std::mutex mutex_;
    ledger::UploadLedger* ledger_ = nullptr;
    std::string account_cookie_ = "unb";
    bool failed_ = false;                        // this run
    bool told_no_account_ = false;               // this run
    std::map<std::string, AddressState> asked_;  // this run: the addresses the host was asked
};

}  // namespace picmove::imagespace
