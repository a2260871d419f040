#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <fstream>
#include <system_error>

#include "support/system/file_kinds.h"
#include "support/system/platform.h"

namespace picmove::test {
namespace {

// The symbolic link's part of the system's REPARSE_DATA_BUFFER, which MinGW's headers lack.
struct SymlinkReparse {
    ULONG tag;
    USHORT data_length;
    USHORT reserved;
    USHORT substitute_offset;
    USHORT substitute_length;
    USHORT print_offset;
    USHORT print_length;
    ULONG flags;
    WCHAR names[1];
};

void make_link(const std::filesystem::path& target, const std::filesystem::path& link, DWORD kind) {
    const std::filesystem::path native = std::filesystem::path(target).make_preferred();
    if (::CreateSymbolicLinkW(link.c_str(), native.c_str(),
                              kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0 ||
        !is_link(link)) {
        ADD_FAILURE() << "no symbolic link " << link.string();
    }
}

// A scratch folder of its own beside the test folders.
std::filesystem::path probe_folder(const char* what) {
    return std::filesystem::temp_directory_path() /
           ("picmove-probe-" + std::string(what) + "-" + std::to_string(process_id()));
}

}  // namespace

bool unix_files_available() {
    return false;
}

bool unnamed_files_available() {
    return false;
}

void make_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
    make_link(target, link, 0);
}

void make_folder_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
    make_link(target, link, SYMBOLIC_LINK_FLAG_DIRECTORY);
}

void make_fifo(const std::filesystem::path& path) {
    ADD_FAILURE() << "no named pipe in a folder on Windows: " << path.string();
}

void give_to_another_user(const std::filesystem::path& path) {
    ADD_FAILURE() << "no chown on Windows: " << path.string();
}

std::optional<std::filesystem::perms> permission_bits(const std::filesystem::path&) {
    return std::nullopt;
}

std::filesystem::path device_file() {
    return "NUL";
}

bool running_as_root() {
    return false;
}

ScopedUmask::ScopedUmask(unsigned) {}

ScopedUmask::~ScopedUmask() = default;

bool is_link(const std::filesystem::path& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
           found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

std::filesystem::path link_target(const std::filesystem::path& link) {
    const HANDLE file =
        ::CreateFileW(link.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {};
    }
    union {
        SymlinkReparse reparse;
        char bytes[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    } buffer{};
    DWORD got = 0;
    const BOOL read = ::DeviceIoControl(file, FSCTL_GET_REPARSE_POINT, nullptr, 0, &buffer,
                                        sizeof buffer, &got, nullptr);
    ::CloseHandle(file);
    const SymlinkReparse* reparse = &buffer.reparse;
    if (read == 0 || reparse->tag != IO_REPARSE_TAG_SYMLINK) {
        return {};
    }
    return std::wstring(reparse->names + reparse->print_offset / sizeof(WCHAR),
                        reparse->print_length / sizeof(WCHAR));
}

bool symlinks_available() {
    static const bool available = [] {
        const std::filesystem::path folder = probe_folder("link");
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
        std::ofstream(folder / "target") << "probe";
        const bool made =
            ::CreateSymbolicLinkW((folder / "link").c_str(), L"target",
                                  SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
            is_link(folder / "link");
        std::filesystem::remove_all(folder, ignored);
        return made;
    }();
    return available;
}

}  // namespace picmove::test
