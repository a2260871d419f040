#pragma once

// Reading a data package into the package text, and the stamp that tells whether it changed since.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/files/file_identity.h"

namespace picmove::package {

// How the package's text is stored in its file, so that saving can write back every character.
enum class PackageEncoding {
    gbk,      // the system code page's bytes (GB18030 where GBK lacks a character)
    utf16le,  // UTF-16LE with a byte-order mark
};

struct PackageRead {
    std::string text;  // GB18030: GBK's bytes as they are, four bytes for a character GBK lacks
    PackageEncoding encoding = PackageEncoding::gbk;
    // False when UTF-16 bytes did not all make characters (an odd last byte, half a surrogate
    // pair): the text lacks them, and saving it over the file would throw them away.
    bool whole = true;
};

// The package text of the file's bytes: a file that starts with FF FE is UTF-16LE and is
// converted without its byte-order mark; any other file is GBK already. Either way the text ends
// at its first zero byte (zero character for UTF-16).
PackageRead read_package_text(std::string bytes);
// The text alone.
std::string package_text_from_bytes(std::string bytes);

// Whether anything but zeros follows the first zero byte (zero character for UTF-16): the package
// text then lacks part of the file, and saving it over the file would throw that part away.
bool holds_text_after_zero(std::string_view bytes);

// What the package file was when its text was read or last saved by us: a run may write its text
// back only over the same file (the same device and inode), unchanged since (size, and time of
// its last change to the nanosecond); and how its text is stored there, which saving keeps.
struct PackageStamp {
    std::filesystem::path path;  // as the seller named it
    base::FileIdentity file;
    PackageEncoding encoding = PackageEncoding::gbk;
    bool whole = true;  // see PackageRead

    // The same file, unchanged; the encoding and wholeness are what we read of it, not marks of
    // the file.
    bool operator==(const PackageStamp& other) const;
};

// The stamp of the file now at path (through symbolic links), or nothing when it is not a
// regular file. Its encoding is left as GBK: the bytes are not read.
std::optional<PackageStamp> stamp_package(const std::filesystem::path& path);

// True when the file at path is still the one the stamp was taken of, unchanged.
bool is_unchanged(const PackageStamp& stamp, const std::filesystem::path& path);

}  // namespace picmove::package
