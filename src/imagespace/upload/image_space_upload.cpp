#include "imagespace/upload/image_space_upload.h"

#include <string>
#include <utility>

#include "base/text/encoding.h"
#include "engine/run/picture_source.h"
#include "imagespace/session/folder_refresh.h"
#include "imagespace/upload/picture_delete.h"

namespace picmove::imagespace {
namespace {

std::string thread_lead(const engine::RowInHand& row) {
    return " 线程：" + std::to_string(row.thread) + "  ";
}

std::string row_of_total(const engine::RowInHand& row) {
    return std::to_string(row.row) + "/" + std::to_string(row.row_total);
}

// The row's outcome once the package points it at the uploaded picture; a package that holds the
// row's address nowhere has not had the picture moved.
engine::UploadEnd rewrite(const engine::RowInHand& row, const std::string& address,
                          engine::PackageText& package, const base::LogSink& log,
                          engine::UploadOutcome outcome, bool reused) {
    if (package.rewrite_row(row.row_text, address)) {
        return {outcome, address, reused};
    }
    log(thread_lead(row) + "第:" + row_of_total(row) +
        " 张 图片 在数据包中找不到原地址，图片未转移，已留在列表内 " +
        base::gbk_to_utf8(row.address()) + "\r\n");
    engine::UploadEnd end(engine::UploadOutcome::not_rewritten);
    end.why = engine::FailureReason{engine::FailureKind::address_not_in_package, {}};
    return end;
}

engine::FailureReason not_checked_reason(std::string detail) {
    return engine::FailureReason{engine::FailureKind::protection_not_checked, std::move(detail)};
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

void ImageSpaceUpload::use_ledger(ledger::UploadLedger* ledger, std::string account_cookie,
                                  bool reuse_earlier) {
    memory_.use(ledger, std::move(account_cookie), reuse_earlier);
}

void ImageSpaceUpload::run_starting(const base::LogSink& log) {
    run_uploads_.clear();
    memory_.run_starting();
    {
        const std::lock_guard lock(told_mutex_);
        told_.clear();
        passed_before_.clear();
    }
    if (options_.current().delete_protected_pictures && market_.form_signature.empty()) {
        first_time(std::string(kNoFormSignature));
        log("  " + std::string(kNoFormSignature) + "，本次上传的图片都按未保护处理，不会置空\r\n");
    }
}

void ImageSpaceUpload::run_ended() {
    memory_.run_ended();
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
                                               const base::LogSink& log,
                                               const std::atomic<bool>& stop) {
    // A picture written as the content of an element is shown at the description's width. The
    // target is read once, so that a new login during the row cannot split its key from its
    // upload.
    const PictureUpload upload(picture.bytes, session_.upload_target(),
                               row.marker() == '>' ? "620" : "0");
    const std::string key = RunUploads::key_of(upload);
    RunUploads::Claim claim = run_uploads_.claim(key, stop);
    // A held picture that is settled meanwhile is claimed again, and then has its verdict.
    while (claim.kind == RunUploads::Claim::Kind::reuse &&
           claim.earlier.check == RunUploads::Check::held) {
        if (run_uploads_.join_held(key, row)) {
            return engine::UploadOutcome::held;
        }
        claim = run_uploads_.claim(key, stop);
    }
    switch (claim.kind) {
        case RunUploads::Claim::Kind::reuse:
            return reuse(row, claim.earlier, package, log);
        case RunUploads::Claim::Kind::stopped:
            return engine::UploadOutcome::stopped;
        case RunUploads::Claim::Kind::upload:
            break;
    }
    if (!memory_.wait_for_turn(upload, stop, log)) {
        run_uploads_.abandon(key);
        return engine::UploadOutcome::stopped;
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
                                               const base::LogSink& log,
                                               const std::atomic<bool>& stop) {
    // The ledger learns of a usable upload before the pace's pause: a run killed in the pause,
    // the check or the rewrite leaves it known, and the next run takes it instead of sending it
    // again. It stands as not checked until the check says more.
    const PictureUploader::Answered record = [&](const UploadVerdict& verdict) {
        if (verdict.usable()) {
            memory_.remember(upload, verdict.values, ledger::ProtectionCheck::not_checked, log);
        }
    };
    UploadVerdict uploaded;
    for (int attempt = 0; attempt < 2; ++attempt) {
        uploaded = uploader_.upload(picture.bytes, upload.target, upload.width, &stop, record);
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
                " 张 图片 上传失败，图片空间不再接受这次登录，重新登录后会再次上传\r\n");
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
    if (check == RunUploads::Check::held) {
        run_uploads_.hold({key, uploaded.values, true, upload, std::nullopt, {row}, &package, log});
        return end;
    }
    finish_own_upload(key, upload, uploaded.values, check, end, log);
    return end;
}

void ImageSpaceUpload::finish_own_upload(const std::string& key, const PictureUpload& upload,
                                         const UploadResult& values, RunUploads::Check check,
                                         const engine::UploadEnd& end, const base::LogSink& log) {
    run_uploads_.finish(key, {values, check, end.why ? end.why->detail : ""});
    memory_.settle(upload, values, check, log);
}

engine::UploadEnd ImageSpaceUpload::reuse_earlier(const engine::RowInHand& row,
                                                  const ledger::UploadEntry& earlier,
                                                  const std::string& key,
                                                  engine::PackageText& package,
                                                  const base::LogSink& log) {
    log(thread_lead(row) + "第:" + row_of_total(row) +
        " 张 图片以前已上传到图片空间，不再上传，使用原来的地址\r\n");
    const UploadResult values{earlier.file_id, std::to_string(earlier.key.size), earlier.address};
    RunUploads::Check check = RunUploads::Check::passed;
    engine::UploadEnd end;
    if (earlier.check == ledger::ProtectionCheck::passed ||
        !options_.current().delete_protected_pictures) {
        if (earlier.check != ledger::ProtectionCheck::passed) {
            check = RunUploads::Check::not_asked;
        } else {
            const std::lock_guard lock(told_mutex_);
            passed_before_ = earlier.address;
        }
        end = rewrite(row, earlier.address, package, log, engine::UploadOutcome::uploaded, true);
    } else {
        end = check_and_rewrite(row, values, package, log, check, false);
        end.reused = true;
        if (check == RunUploads::Check::held) {
            run_uploads_.hold({key, values, false, std::nullopt, earlier, {row}, &package, log});
            return end;
        }
    }
    finish_earlier(key, earlier, values, check, end, log);
    return end;
}

void ImageSpaceUpload::finish_earlier(const std::string& key, const ledger::UploadEntry& earlier,
                                      const UploadResult& values, RunUploads::Check check,
                                      const engine::UploadEnd& end, const base::LogSink& log) {
    if (check == RunUploads::Check::passed && earlier.check != ledger::ProtectionCheck::passed) {
        memory_.passed(earlier, log);
    }
    run_uploads_.finish(key, {values, check, end.why ? end.why->detail : ""});
}

engine::UploadEnd ImageSpaceUpload::reuse(const engine::RowInHand& row,
                                          const RunUploads::Uploaded& earlier,
                                          engine::PackageText& package, const base::LogSink& log) {
    log(thread_lead(row) + "第:" + row_of_total(row) +
        " 张 图片与本次已上传的图片相同，不再上传，使用同一个地址\r\n");
    switch (earlier.check) {
        case RunUploads::Check::protected_picture:
            // Its upload has left the image space already.
            engine::handle_protected_picture(
                {row.thread, row.row, row.row_total, earlier.values.file_id, row.row_text}, package,
                nullptr, log);
            return emptied(true);
        case RunUploads::Check::not_checked: {
            engine::UploadEnd end = rewrite(row, earlier.values.address, package, log,
                                            engine::UploadOutcome::uploaded_not_checked, true);
            if (!end.why) {
                end.why = not_checked_reason(earlier.not_checked_why);
            }
            return end;
        }
        case RunUploads::Check::not_asked:
        case RunUploads::Check::passed:
        case RunUploads::Check::held:
            break;
    }
    return rewrite(row, earlier.values.address, package, log, engine::UploadOutcome::uploaded,
                   true);
}

engine::UploadEnd ImageSpaceUpload::check_and_rewrite(const engine::RowInHand& row,
                                                      const UploadResult& uploaded,
                                                      engine::PackageText& package,
                                                      const base::LogSink& log,
                                                      RunUploads::Check& check, bool own_upload) {
    if (!options_.current().delete_protected_pictures) {
        return rewrite(row, uploaded.address, package, log, engine::UploadOutcome::uploaded, false);
    }
    const Result<ProtectionCheck::Verdict> verdict = check_.check(uploaded.address, nullptr);
    if (verdict && *verdict == ProtectionCheck::Verdict::undecided) {
        log(thread_lead(row) + "上传第" + row_of_total(row) +
            " 张 图片的检查答复中没有 pass，还看不出是否有保护，等其他图片检查通过后再查一次\r\n");
        check = RunUploads::Check::held;
        return engine::UploadOutcome::held;
    }
    return apply_verdict(row, uploaded, package, log, verdict, check, own_upload);
}

engine::UploadEnd ImageSpaceUpload::apply_verdict(const engine::RowInHand& row,
                                                  const UploadResult& uploaded,
                                                  engine::PackageText& package,
                                                  const base::LogSink& log,
                                                  const Result<ProtectionCheck::Verdict>& verdict,
                                                  RunUploads::Check& check, bool own_upload) {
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
        engine::UploadEnd end = rewrite(row, uploaded.address, package, log,
                                        engine::UploadOutcome::uploaded_not_checked, false);
        if (!end.why) {
            end.why = not_checked_reason(verdict.reason());
        }
        return end;
    }
    const bool is_protected = *verdict == ProtectionCheck::Verdict::protected_picture;
    check = is_protected ? RunUploads::Check::protected_picture : RunUploads::Check::passed;
    if (is_protected) {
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

std::vector<engine::SettledRow> ImageSpaceUpload::settle_held(bool run_end) {
    if (!run_uploads_.holds_any() || (!run_end && !check_.knows_pass_answers())) {
        return {};
    }
    if (run_end && !check_.knows_pass_answers()) {
        // A picture that passed in an earlier run shows what a pass answer looks like now.
        std::string passed;
        {
            const std::lock_guard lock(told_mutex_);
            passed = passed_before_;
        }
        if (!passed.empty()) {
            static_cast<void>(check_.check(passed, nullptr));
        }
    }
    std::vector<engine::SettledRow> settled;
    for (RunUploads::HeldPicture& held : run_uploads_.take_held()) {
        const engine::RowInHand& first = held.rows.front();
        engine::PackageText& package = *held.package;
        Result<ProtectionCheck::Verdict> verdict = check_.check(held.values.address, nullptr);
        if (verdict && *verdict == ProtectionCheck::Verdict::undecided) {
            verdict = Failure{std::string(kNoPassAnswerYet)};
        }
        RunUploads::Check check = RunUploads::Check::not_asked;
        engine::UploadEnd end =
            apply_verdict(first, held.values, package, held.log, verdict, check, held.own_upload);
        end.reused = held.earlier.has_value();
        if (held.upload) {
            finish_own_upload(held.key, *held.upload, held.values, check, end, held.log);
        } else if (held.earlier) {
            finish_earlier(held.key, *held.earlier, held.values, check, end, held.log);
        }
        settled.push_back({first, std::move(end)});
        const RunUploads::Uploaded decided{
            held.values, check, settled.back().end.why ? settled.back().end.why->detail : ""};
        for (std::size_t i = 1; i < held.rows.size(); ++i) {
            settled.push_back({held.rows[i], reuse(held.rows[i], decided, package, held.log)});
        }
    }
    return settled;
}

}  // namespace picmove::imagespace
