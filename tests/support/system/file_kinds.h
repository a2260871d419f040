#pragma once

// The files a test makes to trouble a reader or a writer besides plain ones: symbolic links,
// named pipes, files with permission bits, a full disk. std::filesystem makes no symbolic link
// on Windows (libstdc++), so links are made here. Where a kind cannot be had (Windows without
// the right to make links, as Wine 8, whose CreateSymbolicLinkW makes nothing; a pipe in a
// folder, permission bits and other users' files, which Windows has not), the case that needs it
// asks case_cannot_hold first, which says why it is skipped.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace picmove::test {

// A failure fails the test.
void make_symlink(const std::filesystem::path& target, const std::filesystem::path& link);
void make_folder_symlink(const std::filesystem::path& target, const std::filesystem::path& link);
void make_fifo(const std::filesystem::path& path);
// Gives the file to a user that is not us (only root may).
void give_to_another_user(const std::filesystem::path& path);

bool is_link(const std::filesystem::path& path);
std::filesystem::path link_target(const std::filesystem::path& link);
// The file's permission bits; nothing where the system keeps none (Windows).
std::optional<std::filesystem::perms> permission_bits(const std::filesystem::path& path);
// A device that reads as something other than a plain file: /dev/zero, or NUL on Windows.
std::filesystem::path device_file();

// Root, who passes every permission; never so on Windows.
bool running_as_root();

// The umask for as long as it lives; Windows has none (the cases that need one skip there).
class ScopedUmask {
  public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

  private:
    unsigned saved_ = 0;
};

// Whether the system has them at all: symbolic links; named pipes, permission bits and users.
bool symlinks_available();
bool unix_files_available();
// Files without a name until they are put into place (O_TMPFILE), which Windows has not: there a
// kill leaves a temporary file under its name until the next save takes it away.
bool unnamed_files_available();

// What a case needs of the system beyond plain files and folders.
struct CaseNeeds {
    bool link = false;
    bool full_disk = false;
    bool fifo = false;
    bool permission_bits = false;  // group and other bits, another user's file, the umask
};

// Why the system cannot give the case what it needs; nothing when it can.
std::optional<std::string> missing_for(CaseNeeds needs);

// True, after saying so and why, when the system lacks something the case needs.
bool case_cannot_hold(std::string_view name, CaseNeeds needs);

}  // namespace picmove::test

// Skips the rest of a test that needs what the system lacks: PICMOVE_SKIP_WITHOUT(.link = true).
#define PICMOVE_SKIP_WITHOUT(...)                                                    \
    if (const std::optional<std::string> missing =                                   \
            ::picmove::test::missing_for(::picmove::test::CaseNeeds{__VA_ARGS__})) { \
        GTEST_SKIP() << *missing;                                                    \
    }
