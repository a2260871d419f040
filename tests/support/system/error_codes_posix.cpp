#include <cerrno>

#include "support/system/error_codes.h"

namespace picmove::test {

std::optional<std::error_code> system_code_for(std::errc failure) {
    return std::error_code(static_cast<int>(failure), std::system_category());
}

std::error_code quota_exceeded() {
    return {EDQUOT, std::generic_category()};
}

}  // namespace picmove::test
