#pragma once

// The upload of one picture into the image space as the upload service takes it: the address
// with the folder and the storage flags, a fixed multipart body around the picture bytes, and
// the three values cut out of the answer.

#include <optional>
#include <string>
#include <string_view>

#include "engine/report/failure_reason.h"
#include "imagespace/session/session.h"
#include "net/http_reply.h"

namespace picmove::imagespace {

// The extra header line of the upload; its boundary is the one of upload_body.
inline constexpr std::string_view kUploadContentType =
    "Content-Type: multipart/form-data; boundary=---------------------------7e137ad17047c";

// width: "0" keeps the picture's size, any other text is the width the service resizes to.
std::string upload_address(std::string_view upload_host, const UploadTarget& target,
                           std::string_view width);

// The service reads every picture as a JPEG file named 123.jpg, whatever its format.
std::string upload_body(std::string_view picture);

struct UploadResult {
    std::string file_id;
    std::string size;
    std::string address;  // of the picture in the image space; empty: the upload failed

    // "fileId,size,address", the form the run splits: the file id before the first ",", the
    // address after the last.
    std::string text() const;
};

// A value the answer lacks is empty.
UploadResult upload_result(std::string_view answer);

// Whether an address from an answer may go into a package: http or https, and only bytes that
// belong to an address, so that it cannot end the package's quoting or its markup nor be a script.
bool usable_picture_address(std::string_view address);

// One upload as the run sees it: the values of the answer, and why the upload cannot be used
// when it cannot. Only a whole answer with status 200 and a usable address can be.
struct UploadVerdict {
    UploadResult values;
    std::optional<engine::FailureReason> failure;

    bool usable() const { return !failure; }
};

UploadVerdict upload_verdict(const net::HttpReply& reply);

}  // namespace picmove::imagespace
