#pragma once

// The memory of uploads across runs: one SQLite file per user, shared by the window and
// picmove-cli, so that a picture already in a folder of the seller's image space is not uploaded
// there again. Nothing depends on it: every operation says why it failed, for one log line, and
// the caller goes on without it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_lock.h"
#include "base/result.h"
#include "ledger/account_hash.h"
#include "ledger/upload_entry.h"

namespace picmove::ledger {

class UploadLedger {
  public:
    // How long an operation waits for another program that holds the file.
    static constexpr std::chrono::milliseconds kBusyTimeout{5000};

    // Opens the ledger at file, making it (and its folder) when missing, and brings its tables
    // to the current version. A file SQLite cannot read is set aside and a fresh one made, but
    // only while no other program has the ledger open; otherwise opening fails and the file
    // stays, once busy_timeout has passed.
    static Result<UploadLedger> open(const std::filesystem::path& file,
                                     std::chrono::milliseconds busy_timeout = kBusyTimeout);

    UploadLedger(UploadLedger&&) noexcept;
    UploadLedger& operator=(UploadLedger&&) noexcept;
    ~UploadLedger();

    // Where a corrupt file found at opening went, for the log.
    const std::optional<std::filesystem::path>& set_aside() const { return set_aside_; }

    // The newest entry of the key: a picture may have gone up more than once the same way.
    Result<std::optional<UploadEntry>> find(const UploadKey& key);
    // An entry of the same key and address is replaced; one of another address stays beside it.
    Result<> record(const UploadEntry& entry);
    // The entry of the key at this address.
    Result<> forget(const UploadKey& key, std::string_view address);
    // Every entry of the account with this address, whatever its key.
    Result<> forget_address(const AccountHash& account, std::string_view address);
    Result<> forget_folder(const AccountHash& account, std::string_view upload_host,
                           std::string_view folder_id);
    // Oldest first; every folder when folder_id is not given.
    Result<std::vector<ListedUpload>> entries(const AccountHash& account,
                                              const std::optional<std::string>& folder_id);

    // The turn of one uploading run of the account on this machine, so that two runs at once do
    // not send the same pictures: a lock on a file beside the ledger that no other run of the
    // account, in this program or another, takes while this one holds it, and that a killed run
    // lets go. Nothing while another run has it.
    Result<std::optional<base::FileLock>> try_take_upload_turn(const AccountHash& account) const;

  private:
    struct Connection;

    UploadLedger(std::unique_ptr<Connection> connection, std::filesystem::path file,
                 std::optional<std::filesystem::path> set_aside);

    std::unique_ptr<Connection> connection_;
    std::filesystem::path file_;
    std::optional<std::filesystem::path> set_aside_;
};

}  // namespace picmove::ledger
