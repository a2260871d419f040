/*
 * Produces the address and body that PictureUploader posts and parses what comes back, all as
 * plain text without state.
 */
#include "imagespace/upload_request.h"

#include "imagespace/query_value.h"
#include "text/text_pieces.h"

namespace picmove::imagespace {
namespace {

// Multipart delimiters are the boundary with two more hyphens in front, so this and
// kUploadContentType must change together.
constexpr std::string_view kDelimiter = "-----------------------------7e137ad17047c";

}  // namespace

std::string upload_address(std::string_view upload_host, const UploadTarget& target,
                           std::string_view width) {
    // The service's path starts with two slashes, and is sent that way.
    std::string address = "https://" + std::string(upload_host) +
                          "//api/upload.api?appkey=tu&folderId=" + query_value(target.folder_id) +
                          "&watermark=" + target.watermark_flag + "&_input_charset=utf-8";
    // Width "620" adds "&compress=true&resizeWidth=620"; "0" adds neither item.
    if (width != "0") {
        address += "&compress=true&resizeWidth=" + std::string(width);
    }
    address += "&isPublic=" + target.public_flag;
    return address;
}

std::string upload_body(std::string_view picture) {
    std::string body;
    // The fixed text around the picture is 280 bytes long, so the body is built without growing
    // again.
    body.reserve(picture.size() + 280);
    body += "\r\n";
    body += kDelimiter;
    body += "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n\r\n";
    body += kDelimiter;
    body += "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"123.jpg\"\r\n";
    body += "Content-Type: image/jpeg\r\n\r\n";
    // Appended by length, so zero bytes inside the picture survive.
    body += picture;
    body += "\r\n";
    body += kDelimiter;
    body += "--\r\n";
    return body;
}

std::string UploadResult::text() const {
    return file_id + "," + size + "," + address;
}

// Each value is found by the field that follows it: fileId needs folderId next, size needs pix and
// url needs fileName. A different order in the answer leaves the value empty or cuts it wrongly.
UploadResult upload_result(std::string_view answer) {
    return {text::text_between(answer, "fileId\":\"", "\",\"folderId"),
            text::text_between(answer, "size\":\"", "\",\"pix"),
            text::text_between(answer, "url\":\"", "\",\"fileName")};
}

}  // namespace picmove::imagespace
