/*
 * Turns an error code into words for the seller on Windows, choosing the table by the code's
 * category before looking at its number. The category has to come first because the same number
 * means different things: 5 is EIO in the generic category but ERROR_ACCESS_DENIED in the system
 * category. File errors of the program's own bring their message with them. Whatever finds no
 * words ends as its bare number, so a caller gets a text to show in each case.
 */
#include <winerror.h>

#include "base/files/file_error.h"
#include "base/system/errno_words.h"
#include "base/system/error_words.h"

namespace picmove::base {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's winerror.h does not name.
constexpr int kDiskQuotaExceeded = 1295;

// The codes of GetLastError and WSAGetLastError, which the system category holds on Windows;
// errno values stay in the generic category, as the C library numbers them.
constexpr CodeWords kWin32Words[] = {
    {ERROR_INVALID_FUNCTION, "无效的操作"},
    {ERROR_FILE_NOT_FOUND, "文件或文件夹不存在"},
    {ERROR_PATH_NOT_FOUND, "文件或文件夹不存在"},
    {ERROR_TOO_MANY_OPEN_FILES, "本程序打开的文件太多"},
    {ERROR_ACCESS_DENIED, "没有访问权限"},
    {ERROR_INVALID_HANDLE, "文件已关闭"},
    {ERROR_NOT_ENOUGH_MEMORY, "内存不足"},
    {ERROR_OUTOFMEMORY, "内存不足"},
    {ERROR_INVALID_DRIVE, "磁盘不存在"},
    {ERROR_NOT_SAME_DEVICE, "不能在两个磁盘之间移动"},
    {ERROR_WRITE_PROTECT, "磁盘只能读，不能写"},
    {ERROR_NOT_READY, "磁盘没有准备好"},
    {ERROR_CRC, "磁盘读写出错"},
    {ERROR_WRITE_FAULT, "磁盘读写出错"},
    {ERROR_READ_FAULT, "磁盘读写出错"},
    {ERROR_GEN_FAILURE, "磁盘读写出错"},
    {ERROR_IO_DEVICE, "磁盘读写出错"},
    {ERROR_SHARING_VIOLATION, "文件正被其他程序使用"},
    {ERROR_LOCK_VIOLATION, "文件有一部分被其他程序锁定"},
    {ERROR_USER_MAPPED_FILE, "文件正被其他程序使用"},
    {ERROR_HANDLE_DISK_FULL, "磁盘已满"},
    {ERROR_DISK_FULL, "磁盘已满"},
    {kDiskQuotaExceeded, "磁盘配额已用完"},
    {ERROR_NOT_SUPPORTED, "文件系统不支持这种操作"},
    {ERROR_BAD_NETPATH, "找不到网络路径"},
    {ERROR_BAD_NET_NAME, "找不到网络路径"},
    {ERROR_NETNAME_DELETED, "网络连接已断开"},
    {ERROR_NETWORK_ACCESS_DENIED, "没有访问权限"},
    {ERROR_FILE_EXISTS, "已有同名的文件"},
    {ERROR_ALREADY_EXISTS, "已有同名的文件"},
    {ERROR_CANNOT_MAKE, "无法建立文件或文件夹"},
    {ERROR_INVALID_PARAMETER, "无效的操作"},
    {ERROR_INVALID_NAME, "文件名中有不允许的字符"},
    {ERROR_BUFFER_OVERFLOW, "文件名或路径太长"},
    {ERROR_FILENAME_EXCED_RANGE, "文件名或路径太长"},
    {ERROR_DIR_NOT_EMPTY, "文件夹不是空的"},
    {ERROR_BUSY, "文件或磁盘正被占用"},
    {ERROR_FILE_TOO_LARGE, "文件太大"},
    {ERROR_DIRECTORY, "路径中有一段不是文件夹"},
    {ERROR_DELETE_PENDING, "文件正在被删除"},
    {ERROR_OPERATION_ABORTED, "操作被打断"},
    {ERROR_UNABLE_TO_REMOVE_REPLACED, "无法替换原来的文件"},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT, "无法替换原来的文件"},
    {ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, "无法替换原来的文件"},
    {ERROR_PRIVILEGE_NOT_HELD, "系统不允许这样做"},
    {ERROR_FILE_CORRUPT, "文件或磁盘已损坏"},
    {ERROR_DISK_CORRUPT, "文件或磁盘已损坏"},
    {ERROR_NO_SYSTEM_RESOURCES, "系统资源不足"},
    {ERROR_TIMEOUT, "操作超时"},
    {ERROR_CANT_RESOLVE_FILENAME, "符号链接层数太多，或绕成了圈"},
    {ERROR_FILE_READ_ONLY, "文件是只读的"},
};

}  // namespace

std::string error_words(const std::error_code& code) {
    // These codes are numbered by their own category, so looking them up in either table could
    // give the words of an unrelated error.
    if (code.category() == file_error_category()) {
        return code.message();
    }
    // Stays null for a category that is none of the three, so such a code also falls through to
    // its number.
    const char* words = nullptr;
    if (code.category() == std::generic_category()) {
        words = words_of(kErrnoWords, code.value());
    } else if (code.category() == std::system_category()) {
        words = words_of(kWin32Words, code.value());
    }
    // Both branches become a std::string, so the result is a copy and does not point into a table.
    // Code 0 has no entry in either table: it gives "错误 0", not a word for success.
    return words != nullptr ? words : "错误 " + std::to_string(code.value());
}

}  // namespace picmove::base
