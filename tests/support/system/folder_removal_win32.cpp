#include <windows.h>

#include <string>

#include "support/system/folder_removal.h"

namespace picmove::test {
namespace {

// A link or junction goes itself; what it leads to stays.
void remove_entry(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::DeleteFileW(path.c_str());
        return;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name != L"." && name != L"..") {
                    remove_entry(path + L"\\" + name);
                }
            } while (::FindNextFileW(search, &found) != 0);
            ::FindClose(search);
        }
    }
    ::RemoveDirectoryW(path.c_str());
}

}  // namespace

void remove_tree(const std::filesystem::path& folder) {
    std::error_code failed;
    const std::filesystem::path whole = std::filesystem::absolute(folder, failed);
    if (failed) {
        return;
    }
    // The prefix lifts the limit of 260 characters from every call below.
    remove_entry(L"\\\\?\\" + whole.lexically_normal().make_preferred().wstring());
}

}  // namespace picmove::test
