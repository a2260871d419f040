/*
 * Judges, makes and tightens a user's private files by their owner and mode bits. check_own_file
 * runs its tests in a fixed order and returns the first that fails, so one state comes back even
 * where several apply. Codes for the caller are taken from errno right after the call that failed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/files/own_file.h"

namespace picmove::base {
namespace {

std::error_code last_error() {
    return {errno, std::generic_category()};
}

std::error_code access_refusal(const std::filesystem::path& path, int access) {
    if (::faccessat(AT_FDCWD, path.c_str(), access, AT_EACCESS) == 0) {
        return {};
    }
    return last_error();
}

}  // namespace

OwnFileCheck check_own_file(const std::filesystem::path& file, Links links) {
    struct stat status {};
    const int seen =
        links == Links::followed ? ::stat(file.c_str(), &status) : ::lstat(file.c_str(), &status);
    if (seen != 0) {
        // A link to a missing file counts as missing when followed, but as not_plain when refused,
        // since lstat sees the link itself.
        const std::error_code error = last_error();
        return {error == std::errc::no_such_file_or_directory ? OwnFileState::missing
                                                              : OwnFileState::unseen,
                error};
    }
    if (!S_ISREG(status.st_mode)) {
        return {OwnFileState::not_plain, {}};
    }
    if (status.st_uid != ::geteuid()) {
        return {OwnFileState::someone_elses, {}};
    }
    // Mode 0444 stops here as open_to_others; only one such as 0400 gets as far as unwritable.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return {OwnFileState::open_to_others, {}};
    }
    if (const std::error_code refusal = access_refusal(file, W_OK)) {
        return {OwnFileState::unwritable, refusal};
    }
    return {};
}

std::error_code folder_write_refusal(const std::filesystem::path& folder) {
    // Changing a folder's entries takes the search bit as well as the write bit.
    return access_refusal(folder, W_OK | X_OK);
}

Result<> create_own_file(const std::filesystem::path& file) {
    const int descriptor = ::open(
        file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        return failure_of(last_error());
    }
    // A umask cannot widen the mode, but one may leave the user unable to write.
    const bool own_mode = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0;
    // Read before close, which may overwrite errno; it means something only when fchmod failed.
    const std::error_code error = last_error();
    ::close(descriptor);
    if (!own_mode) {
        return failure_of(error);
    }
    return {};
}

bool keep_to_owner(const std::filesystem::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid()) {
        return false;
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
        return true;
    }
    // 0644 becomes 0600, and 0444 becomes 0400.
    return ::chmod(file.c_str(), status.st_mode & S_IRWXU) == 0;
}

}  // namespace picmove::base
