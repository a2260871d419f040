#pragma once

// Where the window program keeps the per-user cookie store: the commands that reach the image
// space use the login the seller made in the window.

#include <filesystem>
#include <ostream>

namespace picmove::net {
class CookieStore;
}

namespace picmove::cli {

// The window's cookie jar: cookies.txt in its per-user data folder (the one Qt names
// AppLocalDataLocation for the application "picmove"). Empty when the system names no such
// folder.
std::filesystem::path window_cookie_jar();

// Says on err when the store cannot write its jar, at the start of a command that goes on with
// the window's login: cookies that the marketplace renews meanwhile then end with the command.
void report_unwritable_jar(const net::CookieStore& store, std::ostream& err);

}  // namespace picmove::cli
