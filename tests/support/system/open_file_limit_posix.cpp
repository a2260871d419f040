/*
 * Reads and sets the soft limit on open descriptors (RLIMIT_NOFILE) of the calling process.
 */
#include <sys/resource.h>

#include "support/system/open_file_limit.h"

namespace picmove::test {

std::optional<OpenFileLimit> open_file_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return std::nullopt;
    }
    return OpenFileLimit{limit.rlim_cur, limit.rlim_max};
}

bool lower_open_file_limit(std::uint64_t current) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    // Only the soft limit changes; the hard one goes back as read, and setrlimit refuses a soft
    // limit above it.
    limit.rlim_cur = current;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace picmove::test
