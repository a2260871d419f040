#pragma once

// Where a row's picture comes from: the Assistant's own .tbi file for a local picture row ("#"),
// otherwise a GET through the COM-path request, repeated through the timed request when the
// bytes are not recognised as a picture.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engine/report/failure_reason.h"
#include "engine/rewrite/package_saving.h"
#include "engine/run/run_gate.h"
#include "net/http_reply.h"

namespace picmove::net {
class Network;
}

namespace picmove::engine {

struct Picture {
    std::string bytes;
    std::string file_name;
    // Why the bytes are no picture, when the last way of getting them gave none.
    std::optional<FailureReason> why;
    // A local picture row's file gave none, and the address after its "|" was asked.
    bool entry_address_asked = false;
};

// Why a download gave bytes the run cannot use: no answer, the status, or what came instead.
FailureReason download_failure(const net::HttpReply& reply);
// What came instead of a picture: nothing, a web page, the start of a picture, or bytes of no use.
FailureReason not_a_picture(std::string_view bytes);

// A local picture row names its file by the text before the first ":"; only a plain file name
// (not empty, not "." or "..", no path separator) is looked up in the package's picture folder,
// so that a crafted package cannot make the run read files elsewhere.
bool is_plain_file_name(std::string_view gbk_name);

// The .tbi file of a local picture row: the Assistant's folder beside the package (the package
// directory and base name), the name and ".tbi". Nothing for a name that is not plain.
std::optional<std::filesystem::path> local_picture_file(const package::PackagePlace& place,
                                                        std::string_view entry_text);

// Where a row's picture is downloaded from: its address, or for a local picture row ("#") the web
// address the Assistant keeps after the "|" of its entry; empty when a local row keeps none.
// The entry text itself is never an address: asked for, it would send host-name lookups for
// names that are no host.
std::string download_address(char marker, std::string_view address);

// Shorter time limits for a source's requests than the request paths' own, for a look at a
// picture that must not keep the seller waiting; 0: the request path's own.
struct RequestLimits {
    int connect_seconds = 0;  // to connect, and on the COM path for each wait for bytes too
    int answer_seconds = 0;   // for the whole answer of each request
};

// Told why a local picture row's file gave no bytes, before the row goes on as a download.
using LocalFileFailure = std::function<void(const Failure& why)>;

class PictureSource {
  public:
    // The gate's stop flag ends transfers in flight; the network and gate outlive the source.
    // No picture is larger than the network's largest answer, whether downloaded or read.
    PictureSource(net::Network& network, package::PackagePlace place, RunGate& gate,
                  RequestLimits limits = {});

    // The picture of a row and its file name, or nothing when the run was stopped meanwhile.
    std::optional<Picture> acquire(char marker, std::string_view address,
                                   const LocalFileFailure& unreadable = {}) const;

    // The bytes of a local picture row's file. Only a regular file whose real path, links
    // followed, lies in the package's picture folder is read, and only up to the largest
    // picture: a crafted package cannot make the run read a pipe, a device or a file elsewhere.
    Result<std::string> read_local_picture(std::string_view entry_text) const;

    // The body of one GET through each request path; empty on any failure, and without a
    // request for an empty address.
    std::string com_get(std::string_view address) const;
    std::string timed_get(std::string_view address) const;
    // The same, with the picture's file name and why the bytes are no picture when they are not.
    Picture com_fetch(std::string_view address) const;
    Picture timed_fetch(std::string_view address) const;

  private:
    net::Network& network_;
    package::PackagePlace place_;
    RunGate& gate_;
    RequestLimits limits_;
};

}  // namespace picmove::engine
