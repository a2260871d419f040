/*
 * Gets the bytes of one row's picture and a file name for them, or the reason why there are none.
 * acquire leads the way: a "#" row is read from its local file, another row is asked for on the
 * COM path, and when the resulting name shows an unrecognised type, the web address is asked
 * through the timed request. Both requests end in fetched_picture, which hands on only bytes that
 * pass the picture test. The gate is consulted after each way, so a stopped run gets no picture.
 */
#include "engine/run/picture_source.h"

#include <limits>
#include <system_error>

#include "base/files/file_bytes.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "base/text/path_text.h"
#include "base/text/text_pieces.h"
#include "engine/run/picture_bytes.h"
#include "net/address.h"
#include "net/com_request.h"
#include "net/network.h"
#include "net/timed_request.h"

namespace picmove::engine {

bool is_plain_file_name(std::string_view gbk_name) {
    if (gbk_name.empty() || gbk_name == "." || gbk_name == "..") {
        return false;
    }
    // "\" is also the second byte of some GBK characters; only a "\" of its own separates.
    return gbk_name.find('/') == std::string_view::npos &&
           base::find_text(gbk_name, "\\") == std::string_view::npos;
}

std::optional<std::filesystem::path> local_picture_file(const package::PackagePlace& place,
                                                        std::string_view entry_text) {
    // An entry such as "ab12:1:0" names "ab12" and so the file "ab12.tbi"; without a ":" the whole
    // entry is the name.
    const std::string_view name = entry_text.substr(0, entry_text.find(':'));
    if (!is_plain_file_name(name)) {
        return std::nullopt;
    }
    return base::utf8_path(place.directory + place.base_name) /
           base::utf8_path(base::gbk_to_utf8(name) + ".tbi");
}

std::string download_address(char marker, std::string_view address) {
    if (marker != '#') {
        return std::string(address);
    }
    // "|" can also be the second byte of a GBK character, so a plain find could split a character
    // there.
    const std::size_t bar = base::find_text(address, "|");
    if (bar == std::string_view::npos) {
        return {};
    }
    const std::string web = base::trim_spaces(address.substr(bar + 1));
    return net::has_web_scheme(web) ? web : std::string();
}

// The body is judged only under status 200, so a page sent with status 404 is reported as "404"
// and not as a web page.
FailureReason download_failure(const net::HttpReply& reply) {
    if (!reply.completed) {
        switch (reply.failure) {
            case net::ReplyFailure::host_not_found:
                return {FailureKind::host_not_found, reply.error};
            case net::ReplyFailure::too_slow:
                return {FailureKind::too_slow, reply.error};
            case net::ReplyFailure::too_large:
                return {FailureKind::too_large, reply.error};
            default:
                return unanswered_reason(reply);
        }
    }
    if (reply.status != 200) {
        return {FailureKind::http_status, std::to_string(reply.status)};
    }
    return not_a_picture(reply.body);
}

// Expects bytes that failed the picture test. The placeholder GIF, for one, is neither empty nor
// cut nor a page, and so is reported as unrecognised content.
FailureReason not_a_picture(std::string_view bytes) {
    if (bytes.empty()) {
        return {FailureKind::not_a_picture, "空的答复"};
    }
    if (is_cut_short(bytes)) {
        return {FailureKind::cut_short, {}};
    }
    return {FailureKind::not_a_picture, is_html_page(bytes) ? "网页" : "无法识别的内容"};
}

PictureSource::PictureSource(net::Network& network, package::PackagePlace place, RunGate& gate,
                             RequestLimits limits)
    : network_(network), place_(std::move(place)), gate_(gate), limits_(limits) {}

Result<std::string> PictureSource::read_local_picture(std::string_view entry_text) const {
    const auto file = local_picture_file(place_, entry_text);
    if (!file) {
        return Failure{"名称不是单纯的文件名", std::make_error_code(std::errc::invalid_argument)};
    }
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(*file, error);
    if (error) {
        return failure_of(error);
    }
    // The folder is resolved as well: were it reached through a link, the real path of a file in
    // it would seem to lie elsewhere.
    const std::filesystem::path folder = std::filesystem::canonical(file->parent_path(), error);
    if (error) {
        return failure_of(error);
    }
    // With the folder /p/shop, the file /p/shop/a.tbi gives "a.tbi" and passes, while a link to
    // /p/other/a.tbi gives "../other/a.tbi" and is refused.
    const std::filesystem::path inside = real.lexically_relative(folder);
    if (inside.empty() || inside == "." || *inside.begin() == "..") {
        return Failure{"指向数据包图片文件夹以外的位置",
                       std::make_error_code(std::errc::permission_denied)};
    }
    // The real path, so that a link changed after the check is not followed.
    return base::read_file_bytes(real, network_.settings().max_body_size != 0
                                           ? network_.settings().max_body_size
                                           : std::numeric_limits<std::uintmax_t>::max());
}

std::optional<Picture> PictureSource::acquire(char marker, std::string_view address,
                                              const LocalFileFailure& unreadable) const {
    Picture picture;
    if (marker == '#') {
        // A picture file that cannot be read gives no bytes, as a download that gives none.
        Result<std::string> read = read_local_picture(address);
        if (read) {
            picture.bytes = std::move(*read);
        } else {
            picture.why = FailureReason{FailureKind::local_file, read.reason()};
            if (unreadable) {
                unreadable(read.failure());
            }
        }
    } else {
        picture = com_fetch(address);
    }
    if (!gate_.pass()) {
        return std::nullopt;
    }
    // The length of the name carries the verdict: 16 digits, "." and "jpg" make 20. No bytes at
    // all give the type text ".JPG", hence 21, so an empty answer takes the second way just as
    // unrecognised bytes do.
    picture.file_name = picture_file_name(address, picture.bytes);
    if (names_unrecognised_content(picture.file_name)) {
        // A local picture row whose file gave nothing goes to the web address the Assistant
        // keeps after the "|"; one that keeps none has no other picture.
        const std::string web = download_address(marker, address);
        if (!web.empty()) {
            Picture fetched = timed_fetch(web);
            // Bytes and reason are replaced together, so a failure of the first way does not
            // linger beside a picture that the second one brought.
            picture.bytes = std::move(fetched.bytes);
            picture.why = std::move(fetched.why);
            picture.entry_address_asked = marker == '#';
            if (!gate_.pass()) {
                return std::nullopt;
            }
            // Named anew because the type may differ now; the digits still come from the row's own
            // text, not from the web address taken out of it.
            picture.file_name = picture_file_name(address, picture.bytes);
        }
    }
    // Downloads were judged in fetched_picture; this catches a local file whose bytes are no
    // picture and a row with an empty address, which have no reason yet.
    if (!picture.why && !is_picture_download(picture.bytes)) {
        picture.why = not_a_picture(picture.bytes);
    }
    return picture;
}

namespace {

Picture fetched_picture(net::HttpReply reply) {
    Picture picture;
    // An error status says the host has no picture to give, whatever its body holds: a page, a
    // word, or its own placeholder picture.
    if (reply.status >= 400 || !is_picture_download(reply.body)) {
        picture.why = download_failure(reply);
        return picture;
    }
    picture.bytes = std::move(reply.body);
    return picture;
}

}  // namespace

Picture PictureSource::com_fetch(std::string_view address) const {
    if (address.empty()) {
        return {};
    }
    net::ComRequestArgs args;
    args.address = std::string(address);
    args.timeout_seconds = limits_.connect_seconds;
    args.whole_seconds = limits_.answer_seconds;
    args.stop = gate_.stop_flag();
    return fetched_picture(net::com_request(network_, args));
}

Picture PictureSource::timed_fetch(std::string_view address) const {
    if (address.empty()) {
        return {};
    }
    net::TimedRequestArgs args;
    args.address = std::string(address);
    args.timeout_seconds = limits_.answer_seconds;
    args.stop = gate_.stop_flag();
    return fetched_picture(net::timed_request(network_, args));
}

std::string PictureSource::com_get(std::string_view address) const {
    return com_fetch(address).bytes;
}

std::string PictureSource::timed_get(std::string_view address) const {
    return timed_fetch(address).bytes;
}

}  // namespace picmove::engine
