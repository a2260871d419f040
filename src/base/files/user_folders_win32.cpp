#include <windows.h>
// After windows.h, which it needs.
#include <shlobj.h>

#include "base/files/user_folders.h"

namespace picmove::base {
namespace {

std::filesystem::path known_folder(REFKNOWNFOLDERID id) {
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
    return known_folder(FOLDERID_RoamingAppData);
}

// %LOCALAPPDATA%: the login and the ledger stay on the machine, as Qt's data folders do.
std::filesystem::path user_data_home() {
    return known_folder(FOLDERID_LocalAppData);
}

}  // namespace picmove::base
