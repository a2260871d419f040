#include <windows.h>

#include "base/system/system_user.h"

namespace picmove::base {

// An administrator's programs run with an ordinary token unless started elevated ("run as
// administrator"); only an elevated one passes every file's permissions.
bool runs_as_administrator() {
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
        return false;
    }
    TOKEN_ELEVATION elevation{};
    DWORD length = 0;
    const bool asked =
        ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length) != 0;
    ::CloseHandle(token);
    return asked && elevation.TokenIsElevated != 0;
}

}  // namespace picmove::base
