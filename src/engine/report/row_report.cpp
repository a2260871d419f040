/*
 * Gives each row outcome its fixed wording through a switch without a default; a value outside the
 * enumeration falls through to an empty text.
 */
#include "engine/report/row_report.h"

namespace picmove::engine {

std::string_view outcome_text(RowOutcome outcome) {
    switch (outcome) {
        case RowOutcome::not_reached:
            return "未处理（已停止）";
        case RowOutcome::moved:
            return "已转移";
        case RowOutcome::uploaded:
            return "已上传";
        case RowOutcome::reused:
            return "已用以前上传的图片";
        case RowOutcome::failed:
            return "失败";
        case RowOutcome::protected_emptied:
            return "有保护已置空";
    }
    return "";
}

}  // namespace picmove::engine
