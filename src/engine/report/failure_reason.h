#pragma once

// Why a row's picture was not moved, in a small fixed vocabulary with the detail, so that the
// seller can tell a marketplace that refuses from a login that ended or a connection that broke.
// Detail texts never hold a cookie or a token.

#include <string>

#include "net/http_reply.h"

namespace picmove::engine {

enum class FailureKind {
    no_answer,               // the request ended without an answer (detail: why)
    unusable_answer,         // the server answered with what nothing can be taken from (detail)
    certificate_refused,     // the peer's certificate was not trusted
    http_status,             // detail: the status code
    upload_refused,          // the marketplace said no (detail: its message)
    no_address,              // the answer gave no picture address (detail: what it gave)
    address_refused,         // the answer's address cannot go into a package (detail: the address)
    login_not_accepted,      // the marketplace no longer takes the login
    host_not_found,          // the address's host name does not resolve
    too_slow,                // below the low-speed limit for too long (detail: the limit)
    too_large,               // larger than the largest picture (detail: the limit)
    not_a_picture,           // what came instead (detail: an empty answer, a page, …)
    cut_short,               // the start of a picture without its end
    local_file,              // the Assistant's picture file could not be read (detail: why)
    not_stored,              // the picture could not be written (detail: the file and why)
    address_not_in_package,  // the package holds the row's address nowhere to rewrite it
    protected_picture,       // the marketplace protects the picture
    // Uploaded and kept, but whether the marketplace protects it is not known (detail: why)
    protection_not_checked,
};

struct FailureReason {
    FailureKind kind = FailureKind::no_answer;
    std::string detail;  // UTF-8
};

// The reason in the seller's words (UTF-8), as the run report and the address list show it.
std::string reason_words(const FailureReason& reason);

// Why a request that did not complete gave nothing: a certificate that was refused, an answer
// that could not be used, or no answer.
FailureReason unanswered_reason(const net::HttpReply& reply);

// "原因：" and the reason, for the line after a row's failure line (UTF-8, no line end).
inline std::string reason_text(const FailureReason& reason) {
    return "原因：" + reason_words(reason);
}

// An outside text made safe to show in one log line: control bytes become spaces, text that is
// not UTF-8 is read as GBK, and a long text is cut.
std::string shown_detail(std::string_view outside_text);

}  // namespace picmove::engine
