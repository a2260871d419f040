/*
 * Builds a file's identity from a single stat call, so that all fields come from one look at the
 * file.
 */
#include <sys/stat.h>

#include "base/files/file_identity.h"

namespace picmove::base {

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
    struct stat status {};
    // stat fails on a dangling link; a folder or pipe passes it and is turned away by S_ISREG.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return FileIdentity{
        .device = static_cast<std::uintmax_t>(status.st_dev),
        .file = static_cast<std::uintmax_t>(status.st_ino),
        .size = static_cast<std::uintmax_t>(status.st_size),
        .modified_seconds = static_cast<std::int64_t>(status.st_mtim.tv_sec),
        .modified_nanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec),
    };
}

}  // namespace picmove::base
