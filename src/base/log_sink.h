#pragma once

// The log sink through which the core writes log lines without knowing where they go.

#include <functional>
#include <string_view>

namespace picmove::base {

// Receives log messages (UTF-8, with their own leading spaces and closing "\r\n") without
// timestamp; the receiver adds it when it writes the line.
using LogSink = std::function<void(std::string_view message)>;

}  // namespace picmove::base
