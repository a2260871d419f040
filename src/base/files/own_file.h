#pragma once

// Files that hold the seller's login or uploads (the cookie jar, the upload ledger): they must be
// plain files of the user's own that nobody else may read, since whoever reads them can act as
// the seller. What differs between systems (owners, permission bits, access checks) lives in the
// file of each system.

#include <filesystem>
#include <system_error>

#include "base/result.h"

namespace picmove::base {

// What lies at the place of such a file.
enum class OwnFileState {
    missing,
    fine,            // the user's own plain file, which the user may write and nobody else read
    not_plain,       // a folder, a pipe, a device, or a symbolic link where links are refused
    someone_elses,   // another user owns it
    open_to_others,  // others may read or write it
    unwritable,      // the user may not write it; error says why
    unseen,          // the system would not say what lies there; error says why
};
struct OwnFileCheck {
    OwnFileState state = OwnFileState::fine;
    std::error_code error;
};

enum class Links {
    followed,  // the file a symbolic link names is checked
    refused,   // a symbolic link is not_plain
};

OwnFileCheck check_own_file(const std::filesystem::path& file, Links links);

// Why this process may not write into a folder (make, rename and remove its entries), or nothing
// when it may.
std::error_code folder_write_refusal(const std::filesystem::path& folder);

// Makes the file, empty, that only its owner may read and write from the start. An existing file,
// or a symbolic link in its place, is not touched and fails with the code file_exists.
Result<> create_own_file(const std::filesystem::path& file);

// Takes every permission of others away from the user's own plain file (behind links), keeping
// the owner's, so that a file the user made read-only stays so. False for a file that is not the
// user's own plain file, or that keeps its permissions.
bool keep_to_owner(const std::filesystem::path& file);

}  // namespace picmove::base
