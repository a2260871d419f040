#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include <cstdlib>

#include "base/files/user_folders.h"

namespace picmove::base {
namespace {

// The folder a variable names, as every Windows sets APPDATA and LOCALAPPDATA for its users, so
// that a user or a test can point the program elsewhere; the known folder where the variable is
// missing or relative.
std::filesystem::path user_folder(const wchar_t* variable, REFKNOWNFOLDERID id) {
    if (const wchar_t* value = ::_wgetenv(variable); value != nullptr) {
        if (std::filesystem::path path(value); path.is_absolute()) {
            return path;
        }
    }
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder))) {
        path = folder;
    }
    ::CoTaskMemFree(folder);
    return path;
}

}  // namespace

// %APPDATA%: settings roam with the user's account.
std::filesystem::path user_config_home() {
    return user_folder(L"APPDATA", FOLDERID_RoamingAppData);
}

// %LOCALAPPDATA%: the login and the ledger stay on the machine, as Qt's data folders do.
std::filesystem::path user_data_home() {
    return user_folder(L"LOCALAPPDATA", FOLDERID_LocalAppData);
}

}  // namespace picmove::base
