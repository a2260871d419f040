#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/system/file_kinds.h"

namespace picmove::test {

bool symlinks_available() {
    return true;
}
bool unix_files_available() {
    return true;
}

bool unnamed_files_available() {
    return true;
}

void make_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::filesystem::create_symlink(target, link);
}

void make_folder_symlink(const std::filesystem::path& target, const std::filesystem::path& link) {
    std::filesystem::create_directory_symlink(target, link);
}

void make_fifo(const std::filesystem::path& path) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

void give_to_another_user(const std::filesystem::path& path) {
    ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0) << path;
}

bool is_link(const std::filesystem::path& path) {
    return std::filesystem::is_symlink(path);
}

std::filesystem::path link_target(const std::filesystem::path& link) {
    return std::filesystem::read_symlink(link);
}

std::optional<std::filesystem::perms> permission_bits(const std::filesystem::path& path) {
    return std::filesystem::status(path).permissions();
}

std::filesystem::path device_file() {
    return "/dev/zero";
}

bool running_as_root() {
    return ::geteuid() == 0;
}

ScopedUmask::ScopedUmask(unsigned mask) : saved_(::umask(static_cast<mode_t>(mask))) {}

ScopedUmask::~ScopedUmask() {
    ::umask(static_cast<mode_t>(saved_));
}

}  // namespace picmove::test
