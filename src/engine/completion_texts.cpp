#include "engine/completion_texts.h"

namespace picmove::engine {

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
    } else if (counts.failed != 0) {
        // A policy the configuration does not know keeps the rows, as policy 1 does.
        const bool emptied = failure_policy == config::FailurePolicy::delete_picture ||
                             failure_policy == config::FailurePolicy::download_again;
        texts.note = emptied ? "按搬家配置，下载失败的图片已被置空，文件已处理成功！"
                             : "按搬家配置，下载失败的图片仍留在列表中，请再点开始处理进行重试！";
    }
    return texts;
}

}  // namespace picmove::engine
