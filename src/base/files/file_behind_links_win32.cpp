#include <windows.h>

#include <string>

#include "base/files/link_win32.h"
#include "base/files/replaced_file.h"

namespace picmove::base {
namespace {

// The file a handle has open, by the name of its drive: "\\?\C:\..." or "\\?\UNC\server\...".
std::optional<std::wstring> final_name(HANDLE file) {
    std::wstring name(MAX_PATH, L'\0');
    // A second try with the room the first asked for.
    for (int tries = 0; tries < 2; ++tries) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return std::nullopt;
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(length);
    }
    return std::nullopt;
}

// Without the prefix that lifts the limit on a path's length, as the seller writes the path.
std::wstring as_written(const std::wstring& name) {
    const std::wstring unc = L"\\\\?\\UNC\\";
    const std::wstring local = L"\\\\?\\";
    if (name.starts_with(unc)) {
        return L"\\\\" + name.substr(unc.size());
    }
    return name.starts_with(local) ? name.substr(local.size()) : name;
}

}  // namespace

// Windows follows every link of the path itself, in a circle or not, when the file behind is
// opened; a path that is no link, or that names nothing yet, is the file.
std::optional<std::filesystem::path> file_behind_links(std::filesystem::path path) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE itself =
        ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (itself == INVALID_HANDLE_VALUE) {
        return path;
    }
    const bool link = is_link(itself);
    ::CloseHandle(itself);
    if (!link) {
        return path;
    }
    const HANDLE behind = ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (behind == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const std::optional<std::wstring> name = final_name(behind);
    ::CloseHandle(behind);
    if (!name) {
        return std::nullopt;
    }
    return std::filesystem::path(as_written(*name));
}

}  // namespace picmove::base
