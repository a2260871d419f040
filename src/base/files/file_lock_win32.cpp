#include <windows.h>

#include <string>
#include <system_error>
#include <utility>

#include "base/files/file_lock.h"
#include "base/files/link_win32.h"
#include "base/text/path_text.h"

namespace picmove::base {
namespace {

Failure system_failure(const std::string& what, DWORD error) {
    const std::error_code code(static_cast<int>(error), std::system_category());
    return Failure{what + "（" + error_words(code) + "）", code};
}

HANDLE handle_of(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// The lock is on the whole of the file's possible bytes, which LockFileEx takes past its end.
// Whom a new lock file is open to is what its folder gives every new file: the user's own
// folders, where the locks lie, are the user's alone.
Result<std::optional<FileLock>> FileLock::try_take(const std::filesystem::path& file, Kind kind) {
    const std::string name = utf8_of(file);
    // Read access is all a lock needs, so a file made read-only still serves; every holder lets
    // the others open it too. A link is opened itself, to be refused, not the file it names.
    const HANDLE opened = ::CreateFileW(
        file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return system_failure("无法打开锁文件 " + name, ::GetLastError());
    }
    FileLock lock(reinterpret_cast<std::intptr_t>(opened));
    if (is_link(opened)) {
        return Failure{"锁文件 " + name + " 是符号链接"};
    }
    if (::GetFileType(opened) != FILE_TYPE_DISK) {
        return Failure{"锁文件 " + name + " 不是普通文件"};
    }
    OVERLAPPED whole_file{};
    const DWORD flags =
        (kind == Kind::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
    if (::LockFileEx(opened, flags, 0, MAXDWORD, MAXDWORD, &whole_file) == 0) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_LOCK_VIOLATION) {
            return std::optional<FileLock>();
        }
        return system_failure("无法锁定锁文件 " + name, error);
    }
    return std::optional<FileLock>(std::move(lock));
}

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (handle_ != kNoHandle) {
            ::CloseHandle(handle_of(handle_));
        }
        handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
}

// Closing the handle lets its lock go; so does the end of the process, however it ends.
FileLock::~FileLock() {
    if (handle_ != kNoHandle) {
        ::CloseHandle(handle_of(handle_));
    }
}

}  // namespace picmove::base
