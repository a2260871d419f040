/*
 * Answers that there is no limit to read and that none was set.
 */
#include "support/system/open_file_limit.h"

namespace picmove::test {

std::optional<OpenFileLimit> open_file_limit() {
    return std::nullopt;
}

bool lower_open_file_limit(std::uint64_t) {
    return false;
}

}  // namespace picmove::test
