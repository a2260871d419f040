#pragma once

// The texts of file errors, as the log lines and the saving's messages hold them.

#include <string>

#include "base/result.h"

namespace picmove::engine {

// What failed, with the system's reason in brackets.
inline std::string with_reason(const std::string& what, const Failure& failure) {
    return what + "（" + failure.reason + "）";
}

}  // namespace picmove::engine
