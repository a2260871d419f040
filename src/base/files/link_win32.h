#pragma once

// What a link is on Windows, for the Windows files of the base layer: a symbolic link or a
// junction. Other reparse points, as the files OneDrive keeps in the cloud until they are opened,
// are the files they seem.

#include <windows.h>

namespace picmove::base {

// Whether a file opened itself (FILE_FLAG_OPEN_REPARSE_POINT) is a link.
inline bool is_link(HANDLE file) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag) == 0) {
        return false;
    }
    return (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
            tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
}

}  // namespace picmove::base
