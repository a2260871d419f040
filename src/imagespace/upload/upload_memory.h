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

#include "base/files/file_lock.h"
#include "base/log_sink.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"
#include "imagespace/upload/earlier_upload.h"
#include "imagespace/upload/run_uploads.h"
#include "imagespace/upload/upload_request.h"
#include "ledger/upload_ledger.h"

namespace picmove::net {
class Network;
}

namespace picmove::imagespace {

class UploadMemory {
  public:
    UploadMemory(net::Network& network, Marketplace market, Session& session);

    // The ledger to remember in (it outlives the memory; nothing: none), the login cookie that
    // names the seller, and whether earlier uploads are taken from it. A run that takes none
    // still records what it uploads, so that the next run finds those.
    void use(ledger::UploadLedger* ledger, std::string account_cookie, bool reuse);

    // A new run asks the image host afresh and tries a ledger that failed in the last one again.
    void run_starting();
    // The run's workers are through: the upload turns it held go to the next run.
    void run_ended();

    // Waits on the worker's thread until this run holds the seller's upload turn, so that another
    // run of the seller (the window and picmove-cli share the ledger) never sends the same
    // pictures at the same time and takes what that one uploaded instead; false when the stop
    // came first. The log says that the run waits, and what ended the wait. Without the ledger
    // nothing is waited for, and a turn that cannot be had lets the run go on, saying why once.
    bool wait_for_turn(const PictureUpload& upload, const std::atomic<bool>& stop,
                       const base::LogSink& log);

    // The earlier upload of this picture that the image host still serves, or nothing (always
    // when earlier uploads are not taken). An entry whose picture the host no longer has is
    // forgotten.
    std::optional<ledger::UploadEntry> earlier(const PictureUpload& upload,
                                               const std::atomic<bool>& stop,
                                               const base::LogSink& log);
    void remember(const PictureUpload& upload, const UploadResult& uploaded,
                  ledger::ProtectionCheck check, const base::LogSink& log);
    // What the check of an upload remembered as not checked found: a protected picture has left
    // the image space again and is forgotten; the others keep the check's word.
    void settle(const PictureUpload& upload, const UploadResult& uploaded, RunUploads::Check check,
                const base::LogSink& log);
    // An entry whose picture has now passed the check.
    void passed(ledger::UploadEntry entry, const base::LogSink& log);

  private:
    // Nothing when the run goes without the ledger.
    std::optional<ledger::UploadKey> key_of(const PictureUpload& upload, const base::LogSink& log);
    // The ledger failed: the rest of the run goes without it.
    void give_up(const std::string& reason, const base::LogSink& log);

    net::Network& network_;
    Marketplace market_;
    Session& session_;
    std::mutex mutex_;
    ledger::UploadLedger* ledger_ = nullptr;
    std::string account_cookie_ = "unb";
    bool reuse_ = true;
    bool failed_ = false;                        // this run
    bool told_no_account_ = false;               // this run
    std::map<std::string, AddressState> asked_;  // this run: the addresses the host was asked
    // This run: the accounts whose upload turn it has, by their digest; nothing for one whose
    // turn cannot be had, and for which it goes on without.
    std::map<std::string, std::optional<base::FileLock>> turns_;
    bool told_waiting_ = false;  // this run
    bool told_stopped_ = false;  // this run
};

}  // namespace picmove::imagespace
