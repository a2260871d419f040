#pragma once

// What the ledger remembers of one upload. The key holds everything an upload depends on, so that
// an entry found by it stands for the very upload the caller would make.

#include <cstdint>
#include <string>

#include "ledger/account_hash.h"

namespace picmove::ledger {

enum class ProtectionCheck { passed, not_checked, could_not_check };

struct UploadKey {
    AccountHash account;
    std::string upload_host;
    std::string folder_id;
    std::string md5;  // of the picture's bytes, 32 lower-case hexadecimal digits
    std::uint64_t size = 0;
    std::string width;  // the width text the upload was asked with, as it was sent
    bool is_public = true;
    bool watermark = false;

    friend bool operator==(const UploadKey&, const UploadKey&) = default;
};

struct UploadEntry {
    UploadKey key;
    std::string file_id;
    std::string address;
    ProtectionCheck check = ProtectionCheck::not_checked;
    std::int64_t time = 0;  // unix seconds

    friend bool operator==(const UploadEntry&, const UploadEntry&) = default;
};

// One line of a listing of what an account uploaded.
struct ListedUpload {
    std::int64_t time = 0;
    std::string folder_id;
    std::string address;
    std::uint64_t size = 0;

    friend bool operator==(const ListedUpload&, const ListedUpload&) = default;
};

}  // namespace picmove::ledger
