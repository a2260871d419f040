/*
 * Turns FileError values into std::error_code under one category that supplies their words.
 */
#include "base/files/file_error.h"

#include <string>

namespace picmove::base {
namespace {

class FileErrorCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "picmove-file"; }

    // The seller's words (UTF-8), as error_words gives them.
    std::string message(int value) const override {
        switch (static_cast<FileError>(value)) {
            case FileError::held_open:
                return "文件正被其他程序打开";
            case FileError::not_plain:
                return "不是普通文件";
        }
        // A value outside the enumeration still gets a message with its number.
        return "错误 " + std::to_string(value);
    }
};

}  // namespace

// Error categories compare by address, so every code must refer to this one object, built at the
// first call.
const std::error_category& file_error_category() {
    static const FileErrorCategory category;
    return category;
}

std::error_code make_error_code(FileError error) {
    return {static_cast<int>(error), file_error_category()};
}

}  // namespace picmove::base
