#include <cerrno>

#include "base/files/file_error.h"
#include "base/system/errno_words.h"
#include "base/system/error_words.h"

namespace picmove::base {
namespace {

// errno values of POSIX systems that not every C library has.
constexpr CodeWords kPosixWords[] = {
    {EDQUOT, "磁盘配额已用完"},
    {ESTALE, "网络文件已失效"},
};

}  // namespace

std::string error_words(const std::error_code& code) {
    if (code.category() == file_error_category()) {
        return code.message();
    }
    // On these systems the system category numbers its codes as errno does.
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        const char* words = words_of(kErrnoWords, code.value());
        if (words == nullptr) {
            words = words_of(kPosixWords, code.value());
        }
        if (words != nullptr) {
            return words;
        }
    }
    return "错误 " + std::to_string(code.value());
}

}  // namespace picmove::base
