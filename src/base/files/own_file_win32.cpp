#include <windows.h>

#include <system_error>

#include "base/files/link_win32.h"
#include "base/files/own_file.h"
#include "base/files/temporary_files.h"

namespace picmove::base {
namespace {

std::error_code system_error(DWORD error) {
    return {static_cast<int>(error), std::system_category()};
}

std::error_code last_error() {
    return system_error(::GetLastError());
}

}  // namespace

// Who owns a file and who else may read it is its access list, which a file has from its folder:
// the user's own folders (%LOCALAPPDATA%), where these files lie, are the user's and the
// administrators' alone, so that neither someone_elses nor open_to_others comes up. A file's
// read-only attribute is what makes it unwritable here, besides its access list.
OwnFileCheck check_own_file(const std::filesystem::path& file, Links links) {
    const DWORD link_flag = links == Links::refused ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    const HANDLE opened = ::CreateFileW(
        file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | link_flag, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return {error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                    ? OwnFileState::missing
                    : OwnFileState::unseen,
                system_error(error)};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool seen = ::GetFileInformationByHandle(opened, &information) != 0;
    const std::error_code error = last_error();
    const bool disk_file = ::GetFileType(opened) == FILE_TYPE_DISK;
    const bool link = links == Links::refused && is_link(opened);
    ::CloseHandle(opened);
    if (!seen) {
        return {OwnFileState::unseen, error};
    }
    if (!disk_file || link || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {OwnFileState::not_plain, {}};
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return {OwnFileState::unwritable, system_error(ERROR_FILE_READ_ONLY)};
    }
    const HANDLE writable = ::CreateFileW(file.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writable == INVALID_HANDLE_VALUE) {
        const DWORD refusal = ::GetLastError();
        // Another program's share mode is no refusal of the user's.
        if (refusal != ERROR_SHARING_VIOLATION) {
            return {OwnFileState::unwritable, system_error(refusal)};
        }
    } else {
        ::CloseHandle(writable);
    }
    return {};
}

// Windows says whether a folder takes new files only by making one: a probe that goes with its
// handle, or with the process when it is killed.
std::error_code folder_write_refusal(const std::filesystem::path& folder) {
    const std::filesystem::path probe =
        temporary_beside((folder.empty() ? std::filesystem::path(".") : folder) / ".picmove-probe");
    const HANDLE made =
        ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
        return last_error();
    }
    ::CloseHandle(made);
    return {};
}

// The new file has its folder's access list, the user's own (see check_own_file).
Result<> create_own_file(const std::filesystem::path& file) {
    const HANDLE made =
        ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (made == INVALID_HANDLE_VALUE) {
        return failure_of(last_error());
    }
    ::CloseHandle(made);
    return {};
}

// Nothing is left to take away: the file's access list is its folder's, the user's own (see
// check_own_file), and a read-only attribute stays as the user set it. A file that the access
// list keeps from the user is not the user's own.
bool keep_to_owner(const std::filesystem::path& file) {
    const OwnFileCheck check = check_own_file(file, Links::followed);
    return check.state == OwnFileState::fine ||
           (check.state == OwnFileState::unwritable &&
            check.error.value() == static_cast<int>(ERROR_FILE_READ_ONLY));
}

}  // namespace picmove::base
