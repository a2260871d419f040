#include "base/files/path_error.h"

namespace picmove::base {

// ENOTDIR, EISDIR and ENAMETOOLONG say each of these failures already.
std::error_code error_at(const std::filesystem::path&, const std::error_code& error) {
    return error;
}

}  // namespace picmove::base
