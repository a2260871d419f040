#pragma once

// The system's own codes for the failures a test names portably: on Linux the system's codes are
// the errno numbers; on Windows they are its own (ERROR_FILE_NOT_FOUND and the like), and some
// failures have none there.

#include <optional>
#include <system_error>

namespace picmove::test {

// The failure as the system's category gives it; nothing where the system has no code for it.
std::optional<std::error_code> system_code_for(std::errc failure);

// A full disk quota, which std::errc does not name: EDQUOT, or ERROR_DISK_QUOTA_EXCEEDED.
std::error_code quota_exceeded();

}  // namespace picmove::test
