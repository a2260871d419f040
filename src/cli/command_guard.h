#pragma once

// The last net under every command of picmove-cli: the code below it returns its failures, but a
// library may still throw where no caller expected it (a file system call, an allocation).

#include <functional>
#include <ostream>

namespace picmove::cli {

inline constexpr int kExitUnexpected = 2;

// The command's exit code; for an exception that escapes it, kExitUnexpected after a line on err
// that gives its words, instead of an abort that says nothing a seller can use.
int run_guarded(const std::function<int()>& command, std::ostream& err);

}  // namespace picmove::cli
