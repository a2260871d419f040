#pragma once

// Where the window program keeps the per-user cookie store: the commands that reach the image
// space use the login the seller made in the window.

#include <filesystem>

namespace picmove::cli {

// The window's cookie jar: cookies.txt in its per-user data folder (the one Qt names
// AppLocalDataLocation for the application "picmove"). Empty when the system names no such
// folder.
std::filesystem::path window_cookie_jar();

}  // namespace picmove::cli
