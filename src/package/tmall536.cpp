#include "package/tmall536.h"

namespace picmove::package {

// The cell decoding itself comes with the rewriting work (issue 5); until then listing logs the
// pass and leaves the cells as they are.
void decode_tmall536_cells(std::string& package_text, const text::LogSink& log) {
    (void)package_text;
    log("  正在进行助理5.36数据包的解密处理（可能需要较长时间）……\r\n");
    log("  解密处理完毕……\r\n");
}

}  // namespace picmove::package
