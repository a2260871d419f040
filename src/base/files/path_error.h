#pragma once

// The code of a failed operation on a path, told as precisely as Linux tells it. Windows says less
// of some failures: a folder opened or replaced as a file is only "access denied", and a path that
// runs through a file or a name longer than the system takes is only "not found", as may be a
// device such as NUL. What lies on the path then says which it was. What differs between systems
// lives in the file of each system.

#include <filesystem>
#include <system_error>

namespace picmove::base {

// error as it stands where the system's code says enough, as on Linux.
std::error_code error_at(const std::filesystem::path& path, const std::error_code& error);

}  // namespace picmove::base
