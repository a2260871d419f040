#pragma once

// Failures of file operations that the systems have no one code for, as codes of their own, so
// that a caller tells them apart on every system and says them in the seller's words.

#include <system_error>
#include <type_traits>

namespace picmove::base {

enum class FileError {
    // Another program holds the file open in a way that keeps it from being replaced: on Windows
    // a program may open a file denying others the right to change or remove it, as Excel does
    // with the workbook it shows, until it lets the file go. Linux never keeps a file so.
    held_open = 1,
    // A device or another thing that is no file of bytes on a disk: Linux calls it a file of
    // another type, Windows may not find it at all.
    not_plain = 2,
};

const std::error_category& file_error_category();

std::error_code make_error_code(FileError error);

}  // namespace picmove::base

template <>
struct std::is_error_code_enum<picmove::base::FileError> : std::true_type {};
