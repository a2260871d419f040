/*
 * Builds a file's identity from one open handle, so that all fields describe the same file even if
 * its path is given to another meanwhile, with the write time counted from the Unix epoch.
 */
#include <windows.h>

#include "base/files/file_identity.h"

namespace picmove::base {
namespace {

// FILETIME counts tenths of microseconds from 1601, the Unix epoch being this many of them later.
constexpr std::int64_t kUnixEpoch = 116444736000000000;
constexpr std::int64_t kTicksPerSecond = 10000000;

}  // namespace

std::optional<FileIdentity> identity_of(const std::filesystem::path& path) {
    // Attributes alone need no share with the file's other openers, Excel's included.
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // The type is asked first, so that a pipe or console is turned away before its file
    // information is requested.
    const bool seen = ::GetFileType(file) == FILE_TYPE_DISK &&
                      ::GetFileInformationByHandle(file, &information) != 0;
    ::CloseHandle(file);
    if (!seen || (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    // The high half is widened before the shift, which would otherwise lose it: high 1 and low 5
    // give 4294967301.
    const auto joined = [](DWORD high, DWORD low) { return std::uintmax_t{high} << 32 | low; };
    const auto ticks =
        static_cast<std::int64_t>(joined(information.ftLastWriteTime.dwHighDateTime,
                                         information.ftLastWriteTime.dwLowDateTime)) -
        kUnixEpoch;
    // One tick is 100 nanoseconds: 25000003 ticks give 2 seconds and 500000300 nanoseconds. Before
    // 1970 both parts are zero or negative.
    return FileIdentity{
        .device = information.dwVolumeSerialNumber,
        .file = joined(information.nFileIndexHigh, information.nFileIndexLow),
        .size = joined(information.nFileSizeHigh, information.nFileSizeLow),
        .modified_seconds = ticks / kTicksPerSecond,
        .modified_nanoseconds = ticks % kTicksPerSecond * 100,
    };
}

}  // namespace picmove::base
