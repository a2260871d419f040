/*
 * Creates files through Linux descriptors and gives them their names by link or rename. create
 * opens an unnamed file or one under the temporary name, and named_ records whether the object
 * still owns that name, which the destructor then removes. An unnamed file can be linked straight
 * to a new name, but must pass through name_temporarily before replace, as rename needs a name to
 * move. Naming flushes nothing: a caller who wants the result to outlast a power cut calls
 * flush_to_disk before it and flush_folder_to_disk after it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "base/files/durable_file.h"

namespace picmove::base {
namespace {

// Must come right after the failed call, before another call can change errno.
Failure last_error() {
    return failure_of({errno, std::generic_category()});
}

// The handle is the file's descriptor.
int descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// A bare file name has an empty parent path, and open fails on an empty string, so the current
// folder stands in.
const char* folder_text(const std::filesystem::path& folder) {
    return folder.empty() ? "." : folder.c_str();
}

bool refuses_unnamed_files(int error) {
    // Kernels without unnamed files see a directory opened for writing; file systems without
    // them say so.
    return error == EISDIR || error == EOPNOTSUPP || error == EINVAL;
}

// Names an unnamed file. Linking through /proc needs no privilege; the empty path form is the way
// when /proc is not mounted.
Result<> link_descriptor(int descriptor, const std::filesystem::path& name) {
    const std::string own = "/proc/self/fd/" + std::to_string(descriptor);
    if (::linkat(AT_FDCWD, own.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return {};
    }
    // ENOENT may mean that /proc is missing; any other error, such as EEXIST for a taken name, is
    // final.
    if (errno != ENOENT) {
        return last_error();
    }
    if (::linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
        return {};
    }
    return last_error();
}

}  // namespace

Result<NewFile> NewFile::create(const std::filesystem::path& folder,
                                const std::filesystem::path& temporary_name, TemporaryFiles kind,
                                NewFileAccess access) {
    // The umask narrows 0666 further: with 022 the file gets 0644.
    const mode_t mode = access == NewFileAccess::owner_only ? S_IRUSR | S_IWUSR : 0666;
#ifdef O_TMPFILE
    if (kind == TemporaryFiles::unnamed_where_possible) {
        const int descriptor = ::open(folder_text(folder), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (descriptor >= 0) {
            return NewFile(descriptor, temporary_name, false, access);
        }
        if (!refuses_unnamed_files(errno)) {
            return last_error();
        }
    }
#else
    (void)folder;
    (void)kind;
#endif
    // O_EXCL fails with EEXIST on a name already there, even a dangling link, so the destructor
    // only ever unlinks a file made here.
    const int descriptor =
        ::open(temporary_name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
    if (descriptor < 0) {
        return last_error();
    }
    return NewFile(descriptor, temporary_name, true, access);
}

NewFile::~NewFile() {
    if (handle_ != kNoHandle) {
        ::close(descriptor(handle_));
    }
    if (named_) {
        ::unlink(temporary_name_.c_str());
    }
}

// The system may take fewer bytes than offered: of 10 with 4 taken, the next turn offers the other
// 6. After a failure the file may hold a part of bytes.
Result<> NewFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor(handle_), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

void NewFile::take_permissions_of(const std::filesystem::path& other) {
    struct stat status {};
    if (::stat(other.c_str(), &status) != 0) {
        return;
    }
    // For owner_only a mode of 0664 becomes 0600, so group and others gain nothing from the other
    // file.
    const mode_t kept = access_ == NewFileAccess::owner_only ? S_IRWXU : 07777;
    ::fchmod(descriptor(handle_), status.st_mode & kept);
}

Result<> NewFile::flush_to_disk() {
    if (::fsync(descriptor(handle_)) != 0) {
        return last_error();
    }
    return {};
}

// link fails where name exists, while rename would replace it. The temporary name goes only after
// the link succeeds, so a failure leaves the file as it was.
Result<> NewFile::name_as_new(const std::filesystem::path& name) {
    if (!named_) {
        return link_descriptor(descriptor(handle_), name);
    }
    if (::link(temporary_name_.c_str(), name.c_str()) != 0) {
        return last_error();
    }
    ::unlink(temporary_name_.c_str());
    named_ = false;
    return {};
}

Result<> NewFile::name_temporarily() {
    if (named_) {
        return {};
    }
    if (Result<> linked = link_descriptor(descriptor(handle_), temporary_name_); !linked) {
        return linked;
    }
    // From here the destructor removes the name if replace never succeeds.
    named_ = true;
    return {};
}

Result<> NewFile::replace(const std::filesystem::path& target) {
    if (!named_) {
        return failure_of(std::make_error_code(std::errc::invalid_argument));
    }
    // rename swaps the target in one step: whoever opens it gets the old file or the new one,
    // whole.
    if (::rename(temporary_name_.c_str(), target.c_str()) != 0) {
        return last_error();
    }
    named_ = false;
    return {};
}

// The trial file vanishes on return, when the destructor closes it and unlinks any temporary name.
Result<> check_takes_new_files(const std::filesystem::path& folder,
                               const std::filesystem::path& temporary_name) {
    Result<NewFile> file =
        NewFile::create(folder, temporary_name, TemporaryFiles::unnamed_where_possible);
    if (!file) {
        return file.failure();
    }
    return {};
}

Result<> rename_as_new(const std::filesystem::path& from, const std::filesystem::path& to) {
    // RENAME_NOREPLACE makes the check for an existing target and the rename one step, with EEXIST
    // if it is taken.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        return last_error();
    }
    return {};
}

void flush_folder_to_disk(const std::filesystem::path& folder) {
    const int descriptor = ::open(folder_text(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return;
    }
    ::fsync(descriptor);
    ::close(descriptor);
}

}  // namespace picmove::base
