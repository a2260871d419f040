/*
 * Drives one picture of a run from its bytes to a rewritten row: it uploads, optionally asks for a
 * protection verdict, and then either rewrites the row or hands it to the handler for protected
 * pictures. The upload target and the address of the result are local to one call, while the
 * session and the protection check are shared by reference. The stop flag is passed into the
 * requests and looked at again after the upload and the check, before their results are acted on.
 */
#include "imagespace/image_space_upload.h"

#include <string>
#include <utility>

#include "engine/picture_source.h"
#include "imagespace/picture_delete.h"

namespace picmove::imagespace {
namespace {

std::string thread_lead(const engine::RowInHand& row) {
    return " 线程：" + std::to_string(row.thread) + "  ";
}

// Progress as the log lines show it: row 3 of 12 gives "3/12".
std::string row_of_total(const engine::RowInHand& row) {
    return std::to_string(row.row) + "/" + std::to_string(row.row_total);
}

}  // namespace

ImageSpaceUpload::ImageSpaceUpload(net::Network& network, Marketplace market, Session& session,
                                   const PictureUploader& uploader, ProtectionCheck& check,
                                   const config::OptionsView& options)
    : network_(network),
      market_(std::move(market)),
      session_(session),
      uploader_(uploader),
      check_(check),
      options_(options) {}

engine::UploadOutcome ImageSpaceUpload::upload_row(const engine::RowInHand& row,
                                                   const engine::Picture& picture,
                                                   engine::PackageText& package,
                                                   const text::LogSink& log,
                                                   const std::atomic<bool>& stop) {
    // A picture written as the content of an element is shown at the description's width.
    const std::string width = row.marker() == '>' ? "620" : "0";
    // Copied once before the loop, so both attempts use the same folder and flags even if a login
    // is confirmed in between.
    const UploadTarget target = session_.upload_target();
    UploadResult uploaded;
    // The address decides about the second attempt, not the Result: an answer that came but held
    // no address is tried again just like a missing answer.
    for (int attempt = 0; attempt < 2 && uploaded.address.empty(); ++attempt) {
        Result<UploadResult> result = uploader_.upload(picture.bytes, target, width, &stop);
        // Looked at before the result, so that an upload cut short by the stop is reported as
        // stopped and not logged as a failed picture.
        if (stop) {
            return engine::UploadOutcome::stopped;
        }
        if (result) {
            uploaded = std::move(*result);
        }
    }
    if (uploaded.address.empty()) {
        log(thread_lead(row) + "第:" + row_of_total(row) +
            " 张 图片 上传失败，已自动留在列表内，处理完后请点【开始处理】重试！\r\n");
        return engine::UploadOutcome::failed;
    }
    log(thread_lead(row) + "上传第" + row_of_total(row) + " 张 图片到图片空间成功 \r\n");

    if (options_.current().delete_protected_pictures) {
        const Result<bool> verdict = check_.picture_is_protected(uploaded.address, &stop);
        // The picture is already in the image space here, but its row still holds the old address.
        if (stop) {
            return engine::UploadOutcome::stopped;
        }
        if (!verdict) {
            // Counting it as protected would empty the package whenever the publishing system
            // cannot be reached.
            log(thread_lead(row) + "上传第" + row_of_total(row) +
                " 张 图片的保护检查无法进行，按未保护处理：" + verdict.reason() + "\r\n");
        } else if (*verdict) {
            // Holds this step and the caller's stop flag by reference, so it must not be called
            // after either is gone.
            const engine::ImageSpaceDelete remove = [this, &stop](std::string_view file_id) {
                // The uploaded copy that stays behind harms nothing but the seller's space.
                static_cast<void>(
                    delete_uploaded_picture(network_, market_, session_, file_id, &stop));
            };
            engine::handle_protected_picture(
                {row.thread, row.row, row.row_total, uploaded.file_id, row.address()}, package,
                remove, log);
            // The row counts as uploaded although rewrite_row is skipped: the handler has already
            // dealt with the package.
            return engine::UploadOutcome::uploaded;
        }
    }
    package.rewrite_row(row.row_text, uploaded.address);
    return engine::UploadOutcome::uploaded;
}

}  // namespace picmove::imagespace
