#include <windows.h>

#include <utility>

#include "support/system/error_codes.h"

namespace picmove::test {

std::optional<std::error_code> system_code_for(std::errc failure) {
    const std::pair<std::errc, DWORD> codes[] = {
        {std::errc::no_such_file_or_directory, ERROR_FILE_NOT_FOUND},
        {std::errc::permission_denied, ERROR_ACCESS_DENIED},
        {std::errc::no_space_on_device, ERROR_DISK_FULL},
        {std::errc::read_only_file_system, ERROR_WRITE_PROTECT},
        {std::errc::file_exists, ERROR_FILE_EXISTS},
        {std::errc::filename_too_long, ERROR_FILENAME_EXCED_RANGE},
        {std::errc::too_many_files_open, ERROR_TOO_MANY_OPEN_FILES},
        {std::errc::cross_device_link, ERROR_NOT_SAME_DEVICE},
        {std::errc::device_or_resource_busy, ERROR_BUSY},
        {std::errc::not_a_directory, ERROR_DIRECTORY},
        {std::errc::io_error, ERROR_IO_DEVICE},
        {std::errc::operation_not_permitted, ERROR_PRIVILEGE_NOT_HELD},
        {std::errc::too_many_symbolic_link_levels, ERROR_CANT_RESOLVE_FILENAME},
        {std::errc::invalid_argument, ERROR_INVALID_PARAMETER},
    };
    for (const auto& [named, code] : codes) {
        if (named == failure) {
            return std::error_code(static_cast<int>(code), std::system_category());
        }
    }
    return std::nullopt;
}

std::error_code quota_exceeded() {
    // ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
    constexpr int kDiskQuotaExceeded = 1295;
    return {kDiskQuotaExceeded, std::system_category()};
}

}  // namespace picmove::test
