#include "engine/run/row_handling.h"

#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "engine/run/local_store.h"
#include "engine/run/picture_bytes.h"

namespace picmove::engine {
namespace {

// " 线程：t  第:i/n" with which the lines about one row's picture begin.
std::string row_lead(const RowInHand& row) {
    return " 线程：" + std::to_string(row.thread) + "  第:" + std::to_string(row.row) + "/" +
           std::to_string(row.row_total);
}

// A local picture row's file as its log line names it.
std::string local_file_shown(const package::PackagePlace& place, std::string_view entry_text) {
    if (const auto file = local_picture_file(place, entry_text)) {
        return base::utf8_of(*file);
    }
    return base::gbk_to_utf8(entry_text.substr(0, entry_text.find(':'))) + ".tbi";
}

RowEnding failed(RowResult result, std::optional<FailureReason> why) {
    return {result, {RowOutcome::failed, std::move(why), {}}};
}

}  // namespace

RowHandler::RowHandler(const PictureSource& source, PackageText& package,
                       package::PackagePlace place, const config::OptionsView& options,
                       RunGate& gate, const RunHooks& hooks, base::LogSink log)
    : source_(source),
      package_(package),
      place_(std::move(place)),
      options_(options),
      gate_(gate),
      hooks_(hooks),
      log_(std::move(log)) {}

RowEnding RowHandler::handle(const RowInHand& row) const {
    const std::string address = row.address();
    log_(" 线程：" + std::to_string(row.thread) + "  正在下载第:" + std::to_string(row.row) + "/" +
         std::to_string(row.row_total) + " 张图片 " + base::gbk_to_utf8(address) + "\r\n");
    std::optional<Picture> picture =
        source_.acquire(row.marker(), address, [&](const Failure& why) {
            log_(row_lead(row) + " 张 本地图片文件无法读取 " + local_file_shown(place_, address) +
                 "（" + why.reason + "）\r\n");
        });
    if (!picture) {
        return {};
    }
    // The report names the host of a local picture row that went to its address, on any try.
    bool asked = picture->entry_address_asked;
    if (!is_picture_download(picture->bytes)) {
        RowEnding ended = failed(RowResult::kept, picture->why);
        picture = apply_failure_policy(row, picture->why, ended);
        if (!picture) {
            ended.report.entry_address_asked = ended.report.entry_address_asked || asked;
            return ended;
        }
        asked = asked || picture->entry_address_asked;
    }
    if (!gate_.pass()) {
        return {};
    }
    RowEnding ended = options_.current().upload ? upload(row, *picture) : store(row, *picture);
    ended.report.entry_address_asked = asked;
    return ended;
}

std::optional<Picture> RowHandler::apply_failure_policy(const RowInHand& row,
                                                        const std::optional<FailureReason>& why,
                                                        RowEnding& ended) const {
    const std::string address = row.address();
    const std::string shown = base::gbk_to_utf8(address);
    switch (options_.current().failure_policy) {
        case config::FailurePolicy::delete_picture:
            ended = remove_row(row, why);
            return std::nullopt;
        case config::FailurePolicy::download_again: {
            log_(row_lead(row) + " 张 描述图片 原图下载结果为空 正在重新下载 " + shown + "\r\n");
            const std::string web = download_address(row.marker(), address);
            Picture again = source_.com_fetch(web);
            again.entry_address_asked = row.marker() == '#' && !web.empty();
            if (!gate_.pass()) {
                ended = {};
                return std::nullopt;
            }
            if (!is_picture_download(again.bytes)) {
                ended = remove_row(row, again.why ? again.why : why);
                ended.report.entry_address_asked = again.entry_address_asked;
                return std::nullopt;
            }
            again.file_name = picture_file_name(address, again.bytes);
            if (names_unrecognised_content(again.file_name)) {
                std::string last = source_.timed_get(web);
                if (!gate_.pass()) {
                    ended = {};
                    return std::nullopt;
                }
                // The last try only replaces a usable picture with another usable one: storing
                // an empty answer would point the package at an empty file.
                if (is_picture_download(last)) {
                    again.file_name = picture_file_name(address, last);
                    again.bytes = std::move(last);
                }
            }
            return again;
        }
        default:
            // Policy 1, and any value the configuration does not know: nothing is lost.
            log_(row_lead(row) +
                 " 张 描述图片 原图下载结果为空，已自动留在列表内，处理完后请点【开始处理】重试！" +
                 shown + "\r\n");
            log_reason(row, why);
            ended = failed(RowResult::kept, why);
            return std::nullopt;
    }
}

RowEnding RowHandler::remove_row(const RowInHand& row,
                                 const std::optional<FailureReason>& why) const {
    const std::string address = row.address();
    if (row.marker() != '#') {
        package_.delete_row_address(row.row_text);
    }
    log_(row_lead(row) + " 张 描述图片 原图下载结果为空 已经删除 " + base::gbk_to_utf8(address) +
         "\r\n");
    log_reason(row, why);
    return failed(RowResult::removed, why);
}

void RowHandler::log_reason(const RowInHand& row, const std::optional<FailureReason>& why) const {
    if (why) {
        log_(" 线程：" + std::to_string(row.thread) + "  " + reason_text(*why) + "\r\n");
    }
}

RowEnding RowHandler::store(const RowInHand& row, const Picture& picture) const {
    const Result<StoredRow> stored =
        store_locally(package_, place_, row.row_text, picture.file_name, picture.bytes);
    if (!stored) {
        log_(row_lead(row) + " 张 描述图片 无法保存到 " + stored.reason() +
             "，已自动留在列表内，处理完后请点【开始处理】重试！\r\n");
        return failed(RowResult::not_stored,
                      FailureReason{FailureKind::not_stored, stored.reason()});
    }
    if (*stored == StoredRow::address_not_found) {
        log_(row_lead(row) + " 张 描述图片 在数据包中找不到原地址，图片未转移，已留在列表内 " +
             base::gbk_to_utf8(row.address()) + "\r\n");
        return failed(RowResult::not_rewritten,
                      FailureReason{FailureKind::address_not_in_package, {}});
    }
    return {RowResult::done,
            {RowOutcome::moved,
             {},
             base::utf8_of(picture_folder(place_) / base::utf8_path(picture.file_name))}};
}

RowEnding RowHandler::upload(const RowInHand& row, const Picture& picture) const {
    if (hooks_.upload == nullptr) {
        log_(row_lead(row) +
             " 张 图片 上传失败，已自动留在列表内，处理完后请点【开始处理】重试！\r\n");
        return failed(RowResult::upload_failed, std::nullopt);
    }
    return upload_ending(
        hooks_.upload->upload_row(row, picture, package_, log_, *gate_.stop_flag()));
}

RowEnding upload_ending(UploadEnd end) {
    RowReport report{end.reused ? RowOutcome::reused : RowOutcome::uploaded, std::move(end.why),
                     std::move(end.address)};
    if (end.emptied) {
        report.outcome = RowOutcome::protected_emptied;
    }
    switch (end.outcome) {
        case UploadOutcome::uploaded:
            return {RowResult::done, std::move(report)};
        case UploadOutcome::uploaded_not_checked:
            return {RowResult::done_not_checked, std::move(report)};
        case UploadOutcome::failed:
            return failed(RowResult::upload_failed, std::move(report.why));
        case UploadOutcome::not_rewritten:
            return failed(RowResult::not_rewritten, std::move(report.why));
        case UploadOutcome::login_lost:
            return {RowResult::login_lost, {}};
        case UploadOutcome::held:
            return {RowResult::held, {}};
        case UploadOutcome::stopped:
            break;
    }
    return {};
}

}  // namespace picmove::engine
