#pragma once

// The figures of a finished run as the completion window "处理完成！" shows them; the command
// line prints the same texts.

#include <string>

#include "engine/run_observer.h"

namespace picmove::engine {

struct CompletionTexts {
    std::string total;  // "下载总数： " and the row total
    std::string done;  // "成功下载： " and the done count, with the failed uploads when uploading
    std::string failed;  // "下载失败： " and the failed count
    std::string note;    // what became of the failed pictures; empty when none failed
};

// UTF-8. uploading and failure_policy as the options say them when the window is filled.
CompletionTexts completion_texts(const RunCounts& counts, bool uploading, int failure_policy);

}  // namespace picmove::engine
