#pragma once

// The words of the errno values that every C library has, each by its own numbers: the codes of
// the generic category on every system, and of the system category where the system numbers its
// codes as errno does.

#include <cerrno>

#include "base/text/code_words.h"

namespace picmove::base {

inline constexpr CodeWords kErrnoWords[] = {
    {ENOENT, "文件或文件夹不存在"},
    {EACCES, "没有访问权限"},
    {EPERM, "系统不允许这样做"},
    {EISDIR, "是文件夹，不是文件"},
    {ENOTDIR, "路径中有一段不是文件夹"},
    {ENOSPC, "磁盘已满"},
    {EROFS, "磁盘只能读，不能写"},
    {EEXIST, "已有同名的文件"},
    {ENAMETOOLONG, "文件名或路径太长"},
    {ELOOP, "符号链接层数太多，或绕成了圈"},
    {EMFILE, "本程序打开的文件太多"},
    {ENFILE, "系统打开的文件太多"},
    {EIO, "磁盘读写出错"},
    {EXDEV, "不能在两个磁盘之间移动"},
    {EBUSY, "文件或磁盘正被占用"},
    {ETXTBSY, "文件正被运行中的程序使用"},
    {EFBIG, "文件太大"},
    {ENOTEMPTY, "文件夹不是空的"},
    {EMLINK, "链接太多"},
    {ENOMEM, "内存不足"},
    {EINVAL, "无效的操作"},
    {EAGAIN, "暂时无法进行"},
    {EINTR, "操作被打断"},
    {ENXIO, "设备不存在"},
    {ENODEV, "设备不存在"},
    {EOPNOTSUPP, "文件系统不支持这种操作"},
    {ETIMEDOUT, "操作超时"},
    {EBADF, "文件已关闭"},
    {ESPIPE, "文件不能跳着读写"},
};

}  // namespace picmove::base
