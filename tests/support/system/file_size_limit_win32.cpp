#include <gtest/gtest.h>

#include "support/system/file_size_limit.h"

namespace picmove::test {

bool FileSizeLimit::available() {
    return false;
}

FileSizeLimit::FileSizeLimit(std::uint64_t) {
    ADD_FAILURE() << kMissing;
}

FileSizeLimit::~FileSizeLimit() = default;

}  // namespace picmove::test
