#pragma once

// "刷新" in the login window: the seller's folders, read from the manager page with the login
// cookies the store holds. The refresh may take as long as the marketplace takes to answer; it
// runs on a thread of its own and a stop flag ends it early.

#include <atomic>
#include <string>

#include "imagespace/session/folder_list.h"
#include "imagespace/session/marketplace.h"
#include "imagespace/session/session.h"

namespace picmove::net {
class Network;
}

namespace picmove::imagespace {

enum class RefreshProblem {
    none,                 // the page listed folders
    not_logged_in,        // an answer came, without folders: the login page or an error page
    certificate_refused,  // the manager page's certificate was not trusted
    no_answer,            // no answer came (detail says why)
    cancelled,            // the stop flag ended it
};

struct FolderRefresh {
    FolderList folders;
    RefreshProblem problem = RefreshProblem::none;
    std::string detail;  // why no answer came, from the request; never a cookie

    bool ok() const { return problem == RefreshProblem::none; }
};

// The folders of the page in order; their ids replace the session's folder ids (none when the
// refresh found none). A refresh that is cancelled leaves the session's ids as they were.
FolderRefresh refresh_folders(net::Network& network, const Marketplace& market, Session& session,
                              const std::atomic<bool>* stop = nullptr);

// Whether the marketplace still takes the login, asked of the manager page as "刷新" asks it,
// without touching the session's folders. unknown: no answer came, so nothing is known.
enum class LoginState { accepted, not_accepted, unknown };
LoginState login_state(net::Network& network, const Marketplace& market,
                       const std::atomic<bool>* stop = nullptr);

// Why a refresh found no folders, for the seller (UTF-8); empty when it found some.
std::string refresh_problem_text(const FolderRefresh& refresh);

}  // namespace picmove::imagespace
