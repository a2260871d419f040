#pragma once

// The limit on the files a process may hold open, which on Linux counts its sockets too. Windows
// has no such limit for a process: there is nothing to read or set.

#include <cstdint>
#include <optional>

namespace picmove::test {

struct OpenFileLimit {
    std::uint64_t current = 0;
    std::uint64_t most = 0;  // the hard limit, which current may be raised to
};

std::optional<OpenFileLimit> open_file_limit();
bool lower_open_file_limit(std::uint64_t current);

inline constexpr const char* kNoOpenFileLimit =
    "Windows has no limit on the files a process holds open, sockets or not";

}  // namespace picmove::test
