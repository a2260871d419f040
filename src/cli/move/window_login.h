#pragma once

// What the commands that reach the image space share: the login the seller made in the window,
// read from the window's cookie store, the folders it opens, and the folder and flags a run
// uploads with.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "base/result.h"
#include "cli/cli_arguments.h"
#include "imagespace/session/folder_list.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"

namespace picmove::net {
class Network;
}

namespace picmove::cli {

// Where a run uploads, as the login window's choices would have it.
struct UploadChoice {
    std::string folder_id;  // as the folders command prints it
    bool public_pictures = true;
    bool watermark = false;
};

// The choice of --upload, --folder, --public and --watermark; nullopt when the run stores
// locally. A failure (for the seller) when they do not fit together or a flag is neither true
// nor false.
Result<std::optional<UploadChoice>> upload_choice_of(const PackageArguments& arguments);

// The window's cookie jar. nullopt after a message on err when it is not there: a jar that does
// not exist holds no login, and opening it would make an empty one.
std::optional<std::filesystem::path> window_login_jar(std::ostream& err);

// The folders of the image space logged into in the window, read as the login window's "刷新"
// reads them; their ids become the session's. nullopt after a message on err when the store holds
// no login for the manager page or the marketplace no longer accepts it.
std::optional<imagespace::FolderList> logged_in_folders(net::Network& network,
                                                        const imagespace::Marketplace& market,
                                                        imagespace::Session& session,
                                                        std::ostream& err);

// Confirms the session with the window's login and the chosen folder, as "确认" in the login
// window does after "刷新". False after a message on err.
bool confirm_upload_session(net::Network& network, const imagespace::Marketplace& market,
                            const UploadChoice& choice, imagespace::Session& session,
                            std::ostream& err);

}  // namespace picmove::cli
