#include "engine/report/completion_texts.h"

namespace picmove::engine {
namespace {

// A policy the configuration does not know keeps the rows, as policy 1 does.
bool empties_failed(config::FailurePolicy policy) {
    return policy == config::FailurePolicy::delete_picture ||
           policy == config::FailurePolicy::download_again;
}

// The failed count of a stopped run says 0: this says how many rows failed and how many the stop
// left, and where they are.
std::string stop_note(const StoppedRows& rows, config::FailurePolicy policy) {
    const std::string failed = "已停止：失败 " + std::to_string(rows.failed) + " 张，";
    const std::string not_reached = "未处理 " + std::to_string(rows.not_reached) + " 张";
    if (rows.failed != 0 && empties_failed(policy)) {
        return failed + "已按搬家配置置空；" + not_reached + "，仍留在列表中，请再点开始处理继续！";
    }
    return failed + not_reached + "，都仍留在列表中，请再点开始处理继续！";
}

}  // namespace

CompletionTexts completion_texts(const RunEnd& end, bool uploading,
                                 config::FailurePolicy failure_policy) {
    const RunCounts& counts = end.counts;
    CompletionTexts texts;
    texts.total = "下载总数： " + std::to_string(counts.row_total);
    texts.done = "成功下载： " + std::to_string(counts.done);
    if (uploading && counts.upload_failed != 0) {
        texts.done +=
            "   其中上传失账： " + std::to_string(counts.upload_failed) + " 请点开始处理重新上传！";
    }
    if (uploading && counts.not_checked != 0) {
        texts.done += "   其中未能检查保护： " + std::to_string(counts.not_checked) +
                      " 张，已按未保护上传，请到图片空间查看！";
    }
    if (uploading && counts.protected_emptied != 0) {
        texts.done += "   其中有保护已置空： " + std::to_string(counts.protected_emptied) + " 张";
    }
    texts.failed = "下载失败： " + std::to_string(counts.failed);
    if (end.save && !*end.save) {
        texts.note = kPackageNotSavedNote;
    } else if (end.stopped_rows &&
               (end.stopped_rows->failed != 0 || end.stopped_rows->not_reached != 0)) {
        texts.note = stop_note(*end.stopped_rows, failure_policy);
    } else if (counts.failed != 0) {
        texts.note = empties_failed(failure_policy)
                         ? "按搬家配置，下载失败的图片已被置空，文件已处理成功！"
                         : "按搬家配置，下载失败的图片仍留在列表中，请再点开始处理进行重试！";
    }
    return texts;
}

}  // namespace picmove::engine
