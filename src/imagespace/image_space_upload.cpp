#include "imagespace/image_space_upload.h"

#include <string>
#include <utility>

#include "engine/picture_source.h"
#include "imagespace/folder_refresh.h"
#include "imagespace/picture_delete.h"
#include "text/encoding.h"

namespace picmove::imagespace {
namespace {

std::string thread_lead(const engine::RowInHand& row) {
    return " 线程：" + std::to_string(row.thread) + "  ";
}

// Progress as the log lines show it: row 3 of 12 gives "3/12".
std::string row_of_total(const engine::RowInHand& row) {
    return std::to_string(row.row) + "/" + std::to_string(row.row_total);
}

// The row's outcome once the package points it at the uploaded picture; a package that holds the
// row's address nowhere has not had the picture moved.
engine::UploadEnd rewrite(const engine::RowInHand& row, const std::string& address,
                          engine::PackageText& package, const text::LogSink& log,
                          engine::UploadOutcome outcome, bool reused) {
    if (package.rewrite_row(row.row_text, address)) {
        return {outcome, address, reused};
    }
    log(thread_lead(row) + "第:" + row_of_total(row) +
        " 张 图片 在数据包中找不到原地址，图片未转移，已留在列表内 " +
        text::gbk_to_utf8(row.address()) + "\r\n");
    engine::UploadEnd end(engine::UploadOutcome::not_rewritten);
    end.why = engine::FailureReason{engine::FailureKind::address_not_in_package, {}};
    return end;
}

engine::UploadEnd emptied(bool reused) {
    engine::UploadEnd end(engine::UploadOutcome::uploaded, {}, reused);
    end.emptied = true;
    end.why = engine::FailureReason{engine::FailureKind::protected_picture, {}};
    return end;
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
      options_(options),
      memory_(network_, market_, session_) {}

void ImageSpaceUpload::use_ledger(ledger::UploadLedger* ledger, std::string account_cookie) {
    memory_.use(ledger, std::move(account_cookie));
}

void ImageSpaceUpload::run_starting(const text::LogSink& log) {
    run_uploads_.clear();
    memory_.run_starting();
    {
        const std::lock_guard lock(told_mutex_);
        told_.clear();
    }
    if (options_.current().delete_protected_pictures && market_.form_signature.empty()) {
        first_time(std::string(kNoFormSignature));
        log("  " + std::string(kNoFormSignature) + "，本次上传的图片都按未保护处理，不会置空\r\n");
    }
}

bool ImageSpaceUpload::first_time(const std::string& reason) {
    const std::lock_guard lock(told_mutex_);
    return told_.insert(reason).second;
}

void ImageSpaceUpload::delete_unusable(const UploadVerdict& verdict) {
    if (!verdict.values.file_id.empty()) {
        // Even during a stop: the file is of no use to anyone where it is. A delete that fails
        // leaves it there, which harms nothing but the seller's space.
        static_cast<void>(
            delete_uploaded_picture(network_, market_, session_, verdict.values.file_id, nullptr));
    }
}

engine::UploadEnd ImageSpaceUpload::upload_row(const engine::RowInHand& row,
                                               const engine::Picture& picture,
                                               engine::PackageText& package,
                                               const text::LogSink& log,
                                               const std::atomic<bool>& stop) {
    // A picture written as the content of an element is shown at the description's width. The
    // target is read once, so that a new login during the row cannot split its key from its
    // upload.
    const PictureUpload upload(picture.bytes, session_.upload_target(),
                               row.marker() == '>' ? "620" : "0");
    const std::string key = RunUploads::key_of(upload);
    const RunUploads::Claim claim = run_uploads_.claim(key, stop);
    switch (claim.kind) {
        case RunUploads::Claim::Kind::reuse:
            return reuse(row, claim.earlier, package, log);
        case RunUploads::Claim::Kind::stopped:
            return engine::UploadOutcome::stopped;
        case RunUploads::Claim::Kind::upload:
            break;
    }
    if (const auto earlier = memory_.earlier(upload, stop, log)) {
        return reuse_earlier(row, *earlier, key, package, log);
    }
    engine::UploadEnd end = upload_new(row, picture, upload, key, package, log, stop);
    const engine::UploadOutcome outcome = end.outcome;
    if (outcome == engine::UploadOutcome::failed || outcome == engine::UploadOutcome::login_lost ||
        outcome == engine::UploadOutcome::stopped) {
        run_uploads_.abandon(key);
    }
    return end;
}

engine::UploadEnd ImageSpaceUpload::upload_new(const engine::RowInHand& row,
                                               const engine::Picture& picture,
                                               const PictureUpload& upload, const std::string& key,
                                               engine::PackageText& package,
                                               const text::LogSink& log,
                                               const std::atomic<bool>& stop) {
    UploadVerdict uploaded;
    for (int attempt = 0; attempt < 2; ++attempt) {
        uploaded = uploader_.upload(picture.bytes, upload.target, upload.width, &stop);
        if (uploaded.usable()) {
            break;
        }
        delete_unusable(uploaded);
        if (stop) {
            return engine::UploadOutcome::stopped;
        }
        // Without this, every row after an ended login would be tried twice and fail.
        if (attempt == 0 && login_state(network_, market_, &stop) == LoginState::not_accepted) {
            log(thread_lead(row) + "第:" + row_of_total(row) +
                " 张 图片 上传失败，图片空间不再接受这次登陆，重新登陆后会再次上传\r\n");
            return engine::UploadOutcome::login_lost;
        }
        if (stop) {
            return engine::UploadOutcome::stopped;
        }
    }
    if (!uploaded.usable()) {
        log(thread_lead(row) + "第:" + row_of_total(row) +
            " 张 图片 上传失败，已自动留在列表内，处理完后请点【开始处理】重试！\r\n");
        log(thread_lead(row) + engine::reason_text(*uploaded.failure) + "\r\n");
        engine::UploadEnd failed(engine::UploadOutcome::failed);
        failed.why = uploaded.failure;
        return failed;
    }
    log(thread_lead(row) + "上传第" + row_of_total(row) + " 张 图片到图片空间成功 \r\n");
    // The picture is in the image space now: a stop from here on only keeps new rows from
    // starting, and this row is checked and rewritten as any other.
    RunUploads::Check check = RunUploads::Check::not_asked;
    engine::UploadEnd end = check_and_rewrite(row, uploaded.values, package, log, check, true);
    run_uploads_.finish(key, {uploaded.values, check});
    // A protected picture has left the image space again: nothing to remember.
    if (check != RunUploads::Check::protected_picture) {
        memory_.remember(upload, uploaded.values,
                         check == RunUploads::Check::passed ? ledger::ProtectionCheck::passed
                         : check == RunUploads::Check::not_checked
                             ? ledger::ProtectionCheck::could_not_check
                             : ledger::ProtectionCheck::not_checked,
                         log);
    }
    return end;
}

engine::UploadEnd ImageSpaceUpload::reuse_earlier(const engine::RowInHand& row,
                                                  const ledger::UploadEntry& earlier,
                                                  const std::string& key,
                                                  engine::PackageText& package,
                                                  const text::LogSink& log) {
    log(thread_lead(row) + "第:" + row_of_total(row) +
        " 张 图片以前已上传到图片空间，不再上传，使用原来的地址\r\n");
    const UploadResult values{earlier.file_id, std::to_string(earlier.key.size), earlier.address};
    RunUploads::Check check = RunUploads::Check::passed;
    engine::UploadEnd end;
    if (earlier.check == ledger::ProtectionCheck::passed ||
        !options_.current().delete_protected_pictures) {
        if (earlier.check != ledger::ProtectionCheck::passed) {
            check = RunUploads::Check::not_asked;
        }
        end = rewrite(row, earlier.address, package, log, engine::UploadOutcome::uploaded, true);
    } else {
        end = check_and_rewrite(row, values, package, log, check, false);
        end.reused = true;
        if (check == RunUploads::Check::passed) {
            memory_.passed(earlier, log);
        }
    }
    run_uploads_.finish(key, {values, check});
    return end;
}

engine::UploadEnd ImageSpaceUpload::reuse(const engine::RowInHand& row,
                                          const RunUploads::Uploaded& earlier,
                                          engine::PackageText& package, const text::LogSink& log) {
    log(thread_lead(row) + "第:" + row_of_total(row) +
        " 张 图片与本次已上传的图片相同，不再上传，使用同一个地址\r\n");
    switch (earlier.check) {
        case RunUploads::Check::protected_picture:
            // Its upload has left the image space already.
            engine::handle_protected_picture(
                {row.thread, row.row, row.row_total, earlier.values.file_id, row.row_text}, package,
                nullptr, log);
            return emptied(true);
        case RunUploads::Check::not_checked:
            return rewrite(row, earlier.values.address, package, log,
                           engine::UploadOutcome::uploaded_not_checked, true);
        case RunUploads::Check::not_asked:
        case RunUploads::Check::passed:
            break;
    }
    return rewrite(row, earlier.values.address, package, log, engine::UploadOutcome::uploaded,
                   true);
}

engine::UploadEnd ImageSpaceUpload::check_and_rewrite(const engine::RowInHand& row,
                                                      const UploadResult& uploaded,
                                                      engine::PackageText& package,
                                                      const text::LogSink& log,
                                                      RunUploads::Check& check, bool own_upload) {
    if (!options_.current().delete_protected_pictures) {
        return rewrite(row, uploaded.address, package, log, engine::UploadOutcome::uploaded, false);
    }
    const Result<bool> verdict = check_.picture_is_protected(uploaded.address, nullptr);
    if (!verdict) {
        // Counting it as protected would empty the package and the image space whenever the
        // publishing system answers oddly.
        log(thread_lead(row) + "上传第" + row_of_total(row) +
            " 张 图片未能检查保护，按未保护处理\r\n");
        if (first_time(verdict.reason())) {
            log("  图片保护检查无法进行：" + verdict.reason() +
                "；这些图片按未保护处理，完成后请到图片空间查看\r\n");
        }
        check = RunUploads::Check::not_checked;
        return rewrite(row, uploaded.address, package, log,
                       engine::UploadOutcome::uploaded_not_checked, false);
    }
    check = *verdict ? RunUploads::Check::protected_picture : RunUploads::Check::passed;
    if (*verdict) {
        engine::ImageSpaceDelete remove;
        if (own_upload) {
            remove = [this](std::string_view file_id) {
                // The uploaded copy that stays behind harms nothing but the seller's space.
                static_cast<void>(
                    delete_uploaded_picture(network_, market_, session_, file_id, nullptr));
            };
        }
        engine::handle_protected_picture(
            {row.thread, row.row, row.row_total, uploaded.file_id, row.row_text}, package, remove,
            log);
        return emptied(false);
    }
    return rewrite(row, uploaded.address, package, log, engine::UploadOutcome::uploaded, false);
}

}  // namespace picmove::imagespace
