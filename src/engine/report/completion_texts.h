#pragma once

// The figures of a finished run as the completion window "处理完成！" shows them; the command
// line prints the same texts.

#include <string>

#include "config/moving_options.h"
#include "engine/run/run_observer.h"

namespace picmove::engine {

struct CompletionTexts {
    std::string total;  // "下载总数： " and the row total
    std::string done;  // "成功下载： " and the done count, with the failed uploads when uploading
    std::string failed;  // "下载失败： " and the failed count
    // What became of the failed pictures, or after a stop of the failed and untaken ones, or that
    // the package could not be saved; empty when none needs saying.
    std::string note;
};

// The note of a run whose save failed: nothing of it reached the file, so every row waits for
// the next run.
inline constexpr const char* kPackageNotSavedNote =
    "文件保存失败，处理结果没有写入数据包！图片地址都留在列表中，排除原因后请再点开始处理重试！";

// UTF-8. uploading and failure_policy as the options say them when the window is filled.
CompletionTexts completion_texts(const RunEnd& end, bool uploading,
                                 config::FailurePolicy failure_policy);

}  // namespace picmove::engine
