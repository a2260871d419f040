#include "cli/command_guard.h"

#include <exception>

namespace picmove::cli {

int run_guarded(const std::function<int()>& command, std::ostream& err) {
    try {
        return command();
    } catch (const std::exception& error) {
        err << "picmove-cli: 出现意外错误，命令已中止（" << error.what() << "）\n";
    } catch (...) {
        err << "picmove-cli: 出现意外错误，命令已中止\n";
    }
    err.flush();
    return kExitUnexpected;
}

}  // namespace picmove::cli
