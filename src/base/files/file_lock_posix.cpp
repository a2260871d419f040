#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "base/files/file_lock.h"
#include "base/text/path_text.h"

namespace picmove::base {
namespace {

Failure system_failure(const std::string& what, int number) {
    const std::error_code code(number, std::generic_category());
    return Failure{what + "（" + code.message() + "）", code};
}

}  // namespace

Result<std::optional<FileLock>> FileLock::try_take(const std::filesystem::path& file, Kind kind) {
    const std::string name = utf8_of(file);
    // Read access is all a lock needs, so a file made read-only still serves. O_NONBLOCK keeps a
    // FIFO put in its place from holding the open.
    const int descriptor = ::open(
        file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (descriptor < 0) {
        const int number = errno;
        return number == ELOOP ? Failure{"锁文件 " + name + " 是符号链接"}
                               : system_failure("无法打开锁文件 " + name, number);
    }
    FileLock opened(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return system_failure("无法查看锁文件 " + name, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return Failure{"锁文件 " + name + " 不是普通文件"};
    }
    if (::flock(descriptor, (kind == Kind::shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        const int number = errno;
        if (number == EWOULDBLOCK) {
            return std::optional<FileLock>();
        }
        return system_failure("无法锁定锁文件 " + name, number);
    }
    return std::optional<FileLock>(std::move(opened));
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNoHandle) {
            ::close(static_cast<int>(handle_));
        }
        handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
}

// Closing the last descriptor of the open file lets its flock go.
FileLock::~FileLock() {
    if (handle_ != kNoHandle) {
        ::close(static_cast<int>(handle_));
    }
}

}  // namespace picmove::base
