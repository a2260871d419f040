#include <signal.h>
#include <sys/resource.h>

#include "support/system/file_size_limit.h"

namespace picmove::test {

bool FileSizeLimit::available() {
    return true;
}

FileSizeLimit::FileSizeLimit(std::uint64_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    saved_current_ = limit.rlim_cur;
    saved_most_ = limit.rlim_max;
    saved_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    const rlimit saved{saved_current_, saved_most_};
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, saved_handler_);
}

}  // namespace picmove::test
