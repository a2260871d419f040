/*
 * Calls the command inside one try block and turns what escapes it into words for a shared
 * message, then one common exit code. The handlers stand from the most derived type down because
 * the first match wins: filesystem_error is a system_error, and both are std::exception.
 */
#include "cli/command_guard.h"

#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "base/system/error_words.h"
#include "base/text/path_text.h"

namespace picmove::cli {

int run_guarded(const std::function<int()>& command, std::ostream& err) {
    const auto unexpected = [&](const std::string& words) {
        err << "picmove-cli: 出现意外错误，命令已中止（" << words << "）\n";
    };
    try {
        return command();
    } catch (const std::filesystem::filesystem_error& error) {
        std::string words = base::error_words(error.code());
        // An operation on one path leaves path2 empty, so only the paths that are set follow the
        // error's words.
        for (const std::filesystem::path* path : {&error.path1(), &error.path2()}) {
            if (!path->empty()) {
                words += "：" + base::utf8_of(*path);
            }
        }
        unexpected(words);
    } catch (const std::system_error& error) {
        unexpected(base::error_words(error.code()));
    } catch (const std::bad_alloc&) {
        unexpected("内存不足");
    } catch (const std::exception& error) {
        // A library's own words: nothing says what they mean beyond themselves.
        unexpected(error.what());
    } catch (...) {
        err << "picmove-cli: 出现意外错误，命令已中止\n";
    }
    err.flush();
    return kExitUnexpected;
}

}  // namespace picmove::cli
