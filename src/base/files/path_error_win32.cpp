#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "base/files/file_error.h"
#include "base/files/path_error.h"

namespace picmove::base {
namespace {

// The longest name of one file or folder that the file systems of Windows hold.
constexpr std::size_t kLongestName = 255;

bool is_code(const std::error_code& error, DWORD win32, int errno_value) {
    return (error.category() == std::system_category() &&
            error.value() == static_cast<int>(win32)) ||
           (error.category() == std::generic_category() && error.value() == errno_value);
}

bool is_not_found(const std::error_code& error) {
    return is_code(error, ERROR_FILE_NOT_FOUND, ENOENT) ||
           is_code(error, ERROR_PATH_NOT_FOUND, ENOENT);
}

// What lies at path: INVALID_FILE_ATTRIBUTES where nothing does or it cannot be looked at.
DWORD attributes_of(const std::filesystem::path& path) {
    return ::GetFileAttributesW(path.c_str());
}

bool is_folder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether a folder above path is a file instead.
bool runs_through_a_file(const std::filesystem::path& path) {
    for (std::filesystem::path above = path.parent_path();
         !above.empty() && above != above.root_path(); above = above.parent_path()) {
        const DWORD attributes = attributes_of(above);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            return !is_folder(attributes);
        }
    }
    return false;
}

bool has_too_long_a_name(const std::filesystem::path& path) {
    return std::any_of(path.begin(), path.end(), [](const std::filesystem::path& name) {
        return name.native().size() > kLongestName;
    });
}

// Whether something that is no file on a disk, such as the device NUL, opens at path.
bool is_a_device(const std::filesystem::path& path) {
    const HANDLE opened =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool device = ::GetFileType(opened) != FILE_TYPE_DISK;
    ::CloseHandle(opened);
    return device;
}

}  // namespace

std::error_code error_at(const std::filesystem::path& path, const std::error_code& error) {
    if (is_code(error, ERROR_ACCESS_DENIED, EACCES) && is_folder(attributes_of(path))) {
        return std::make_error_code(std::errc::is_a_directory);
    }
    if (is_not_found(error)) {
        if (runs_through_a_file(path)) {
            return std::make_error_code(std::errc::not_a_directory);
        }
        if (has_too_long_a_name(path)) {
            return std::make_error_code(std::errc::filename_too_long);
        }
        if (is_a_device(path)) {
            return make_error_code(FileError::not_plain);
        }
    }
    return error;
}

}  // namespace picmove::base
