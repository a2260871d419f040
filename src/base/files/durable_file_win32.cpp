#include <windows.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "base/files/durable_file.h"
#include "base/files/file_error.h"
#include "base/files/path_error.h"

namespace picmove::base {
namespace {

// WriteFile counts in DWORDs.
constexpr std::size_t kMostWrite = std::size_t{1} << 30;

HANDLE handle_of(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Whether another program holds target open, which keeps every rename from going over it. The
// rename says so with a sharing or lock violation, or only with access denied, which a forbidden
// file gets too: a file that cannot be opened alone, to be removed, because another opener is
// there, is held.
bool is_held_open(const std::filesystem::path& target, DWORD error) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
        error == ERROR_USER_MAPPED_FILE) {
        return true;
    }
    if (error != ERROR_ACCESS_DENIED) {
        return false;
    }
    const HANDLE probe = ::CreateFileW(target.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        return false;
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

Failure system_failure(DWORD error) {
    return failure_of({static_cast<int>(error), std::system_category()});
}

Failure last_error() {
    return system_failure(::GetLastError());
}

// The failure of an operation on path, told by what lies there where the code says too little.
Failure failure_at(const std::filesystem::path& path, DWORD error) {
    return failure_of(error_at(path, {static_cast<int>(error), std::system_category()}));
}

// Renames from to to: ERROR_SUCCESS, or the system's code of the failure. The write-through flag
// has the rename on the disk when the call returns, as Windows has no flush of a folder's entries.
// Not ReplaceFileW: where that fails half-way, the file it replaces is gone and the new one still
// has its temporary name.
DWORD move_file(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags) {
    if (::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) == 0) {
        return ::GetLastError();
    }
    return ERROR_SUCCESS;
}

// An open file cannot be renamed: the renames close it, its bytes all written by then.
void close_file(std::intptr_t& handle, std::intptr_t none) {
    if (handle != none) {
        ::CloseHandle(handle_of(std::exchange(handle, none)));
    }
}

}  // namespace

// Windows has no unnamed files: every new file has its temporary name from the start, and one that
// a killed process left behind goes at the next save beside it. Whom the new file is open to is
// what its folder's access list gives every new file in it: the user's own folders, where the
// files for owner_only lie, are the user's alone.
Result<NewFile> NewFile::create(const std::filesystem::path&,
                                const std::filesystem::path& temporary_name, TemporaryFiles,
                                NewFileAccess access) {
    const HANDLE file = ::CreateFileW(temporary_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return failure_at(temporary_name, ::GetLastError());
    }
    return NewFile(reinterpret_cast<std::intptr_t>(file), temporary_name, true, access);
}

NewFile::~NewFile() {
    close_file(handle_, kNoHandle);
    if (named_) {
        ::DeleteFileW(temporary_name_.c_str());
    }
}

Result<> NewFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto part = static_cast<DWORD>(std::min(bytes.size(), kMostWrite));
        DWORD written = 0;
        if (::WriteFile(handle_of(handle_), bytes.data(), part, &written, nullptr) == 0) {
            return last_error();
        }
        bytes.remove_prefix(written);
    }
    return {};
}

// Who may read a file is its access list, which the new file has from its folder as the file it
// replaces had. Windows' one permission bit, the read-only attribute, is never passed on: a
// read-only file is not replaced, and a read-only temporary file could not be removed.
void NewFile::take_permissions_of(const std::filesystem::path&) {}

Result<> NewFile::flush_to_disk() {
    if (::FlushFileBuffers(handle_of(handle_)) == 0) {
        return last_error();
    }
    return {};
}

Result<> NewFile::name_as_new(const std::filesystem::path& name) {
    if (!named_) {
        return failure_of(std::make_error_code(std::errc::invalid_argument));
    }
    close_file(handle_, kNoHandle);
    if (const DWORD error = move_file(temporary_name_, name, 0); error != ERROR_SUCCESS) {
        return system_failure(error);
    }
    named_ = false;
    return {};
}

Result<> NewFile::name_temporarily() {
    return {};
}

Result<> NewFile::replace(const std::filesystem::path& target) {
    if (!named_) {
        return failure_of(std::make_error_code(std::errc::invalid_argument));
    }
    close_file(handle_, kNoHandle);
    if (const DWORD error = move_file(temporary_name_, target, MOVEFILE_REPLACE_EXISTING);
        error != ERROR_SUCCESS) {
        return is_held_open(target, error) ? failure_of(make_error_code(FileError::held_open))
                                           : failure_at(target, error);
    }
    named_ = false;
    return {};
}

Result<> check_takes_new_files(const std::filesystem::path& folder,
                               const std::filesystem::path& temporary_name) {
    Result<NewFile> file = NewFile::create(folder, temporary_name, TemporaryFiles::named);
    if (!file) {
        return file.failure();
    }
    return {};
}

Result<> rename_as_new(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (const DWORD error = move_file(from, to, 0); error != ERROR_SUCCESS) {
        return system_failure(error);
    }
    return {};
}

// The renames went through to the disk as they were made.
void flush_folder_to_disk(const std::filesystem::path&) {}

}  // namespace picmove::base
