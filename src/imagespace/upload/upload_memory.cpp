#include "imagespace/upload/upload_memory.h"

#include <chrono>
#include <thread>
#include <utility>

namespace picmove::imagespace {
namespace {

// Copies of one picture made the same way come only from runs that upload anyway: a few at most.
constexpr int kMostCopiesAsked = 16;

constexpr auto kTurnAskedEvery = std::chrono::milliseconds(100);

}  // namespace

UploadMemory::UploadMemory(net::Network& network, Marketplace market, Session& session)
    : network_(network), market_(std::move(market)), session_(session) {}

void UploadMemory::use(ledger::UploadLedger* ledger, std::string account_cookie, bool reuse) {
    const std::lock_guard lock(mutex_);
    ledger_ = ledger;
    account_cookie_ = std::move(account_cookie);
    reuse_ = reuse;
}

void UploadMemory::run_starting() {
    const std::lock_guard lock(mutex_);
    failed_ = false;
    told_no_account_ = false;
    asked_.clear();
    told_waiting_ = false;
    told_stopped_ = false;
}

void UploadMemory::run_ended() {
    const std::lock_guard lock(mutex_);
    turns_.clear();
}

bool UploadMemory::wait_for_turn(const PictureUpload& upload, const std::atomic<bool>& stop,
                                 const base::LogSink& log) {
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            const std::optional<ledger::UploadKey> key = key_of(upload, log);
            if (!key || turns_.contains(key->account.hex())) {
                return true;
            }
            Result<std::optional<base::FileLock>> taken =
                ledger_->try_take_upload_turn(key->account);
            if (!taken) {
                log("  无法确认有没有另一个上传同时进行（" + taken.reason() +
                    "），本次照常上传\r\n");
                turns_.emplace(key->account.hex(), std::nullopt);
                return true;
            }
            if (*taken) {
                if (told_waiting_) {
                    log("  另一个上传已经结束，开始上传\r\n");
                }
                turns_.emplace(key->account.hex(), std::move(*taken));
                return true;
            }
            if (!told_waiting_) {
                told_waiting_ = true;
                log("  另一个上传正在进行，等它结束后再上传…\r\n");
            }
            if (stop) {
                if (!told_stopped_) {
                    told_stopped_ = true;
                    log("  处理已停止，不再等待另一个上传\r\n");
                }
                return false;
            }
        }
        // The other run lets its turn go without a word to this one: it is looked at now and then.
        std::this_thread::sleep_for(kTurnAskedEvery);
    }
}

void UploadMemory::give_up(const std::string& reason, const base::LogSink& log) {
    if (!failed_) {
        failed_ = true;
        log("  上传记录无法使用（" + reason + "），本次处理不再查找以前上传过的图片\r\n");
    }
}

std::optional<ledger::UploadKey> UploadMemory::key_of(const PictureUpload& upload,
                                                      const base::LogSink& log) {
    if (ledger_ == nullptr || failed_) {
        return std::nullopt;
    }
    // Asked anew for every picture: a new login during the run may be another seller's.
    const std::string account = account_of(session_.cookie_text(), account_cookie_);
    if (account.empty()) {
        if (!told_no_account_) {
            told_no_account_ = true;
            log("  登录信息中没有标明卖家的 " + account_cookie_ +
                " cookie，本次不使用以前的上传记录\r\n");
        }
        return std::nullopt;
    }
    Result<ledger::AccountHash> hash = ledger::AccountHash::of_cookie_value(account);
    if (!hash) {
        give_up(hash.reason(), log);
        return std::nullopt;
    }
    return ledger::UploadKey{*hash,
                             market_.upload_host,
                             upload.target.folder_id,
                             upload.md5,
                             upload.size,
                             upload.width,
                             upload.target.public_flag == "true",
                             upload.target.watermark_flag == "true"};
}

std::optional<ledger::UploadEntry> UploadMemory::earlier(const PictureUpload& upload,
                                                         const std::atomic<bool>& stop,
                                                         const base::LogSink& log) {
    std::unique_lock lock(mutex_);
    if (!reuse_) {
        return std::nullopt;
    }
    const std::optional<ledger::UploadKey> key = key_of(upload, log);
    if (!key) {
        return std::nullopt;
    }
    // Every copy the host no longer serves is forgotten before the next is asked, so the entries
    // of the key bound the loop; the count bounds it too.
    for (int asked = 0; asked < kMostCopiesAsked; ++asked) {
        Result<std::optional<ledger::UploadEntry>> found = ledger_->find(*key);
        if (!found) {
            give_up(found.reason(), log);
            return std::nullopt;
        }
        if (!*found) {
            return std::nullopt;
        }
        const ledger::UploadEntry entry = **found;
        AddressState state = AddressState::unknown;
        if (const auto known = asked_.find(entry.address); known != asked_.end()) {
            state = known->second;
        } else {
            // No lock across the request: the other worker goes on meanwhile.
            lock.unlock();
            state = picture_at(network_, entry.address, &stop);
            lock.lock();
            if (state != AddressState::unknown) {
                asked_[entry.address] = state;
            }
        }
        switch (state) {
            case AddressState::serves:
                return entry;
            case AddressState::unknown:
                return std::nullopt;
            case AddressState::gone:
                // The seller deleted it: an older copy may still be there, or the picture goes
                // up again.
                if (Result<> forgotten = ledger_->forget(entry.key, entry.address); !forgotten) {
                    give_up(forgotten.reason(), log);
                    return std::nullopt;
                }
                break;
        }
    }
    return std::nullopt;
}

void UploadMemory::remember(const PictureUpload& upload, const UploadResult& uploaded,
                            ledger::ProtectionCheck check, const base::LogSink& log) {
    const std::lock_guard lock(mutex_);
    const std::optional<ledger::UploadKey> key = key_of(upload, log);
    if (!key) {
        return;
    }
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    if (Result<> recorded =
            ledger_->record({*key, uploaded.file_id, uploaded.address, check, now.count()});
        !recorded) {
        give_up(recorded.reason(), log);
    }
}

void UploadMemory::settle(const PictureUpload& upload, const UploadResult& uploaded,
                          RunUploads::Check check, const base::LogSink& log) {
    switch (check) {
        case RunUploads::Check::not_asked:
        case RunUploads::Check::held:
            return;
        case RunUploads::Check::passed:
            remember(upload, uploaded, ledger::ProtectionCheck::passed, log);
            return;
        case RunUploads::Check::not_checked:
            remember(upload, uploaded, ledger::ProtectionCheck::could_not_check, log);
            return;
        case RunUploads::Check::protected_picture:
            break;
    }
    const std::lock_guard lock(mutex_);
    const std::optional<ledger::UploadKey> key = key_of(upload, log);
    if (!key) {
        return;
    }
    if (Result<> forgotten = ledger_->forget(*key, uploaded.address); !forgotten) {
        give_up(forgotten.reason(), log);
    }
}

void UploadMemory::passed(ledger::UploadEntry entry, const base::LogSink& log) {
    const std::lock_guard lock(mutex_);
    if (ledger_ == nullptr || failed_) {
        return;
    }
    entry.check = ledger::ProtectionCheck::passed;
    if (Result<> recorded = ledger_->record(entry); !recorded) {
        give_up(recorded.reason(), log);
    }
}

}  // namespace picmove::imagespace
