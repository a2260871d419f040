#pragma once

// Files that appear whole or not at all. A new file is written without a name where the system
// allows it, so that a process killed while writing leaves nothing behind; it gets a name only
// once its bytes are all there, and a name that is taken is never replaced by accident. What
// differs between systems (unnamed files, flushing to the disk, renaming over a file) lives in the
// file of each system.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace picmove::base {

enum class TemporaryFiles {
    unnamed_where_possible,
    named,  // what a folder that refuses unnamed files gets; tests ask for it to try that path
};

// Who may open a new file, from the moment it is made: whom the system's defaults let (the
// owner's umask), or its owner alone, for a file that holds the seller's login.
enum class NewFileAccess {
    system_default,
    owner_only,
};

class NewFile {
  public:
    // A file in folder, unnamed where the system allows it, else created under temporary_name,
    // which must not exist yet.
    static Result<NewFile> create(const std::filesystem::path& folder,
                                  const std::filesystem::path& temporary_name, TemporaryFiles kind,
                                  NewFileAccess access = NewFileAccess::system_default);

    NewFile(NewFile&& other) noexcept
        : handle_(std::exchange(other.handle_, kNoHandle)),
          temporary_name_(std::move(other.temporary_name_)),
          named_(std::exchange(other.named_, false)),
          access_(other.access_) {}
    NewFile& operator=(NewFile&&) = delete;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    // Closes the file; a temporary name it still has goes with it.
    ~NewFile();

    Result<> write(std::string_view bytes);
    // Gives the file the permissions of another file, when that one is there: its owner's alone
    // for a file made owner_only. A file system that keeps no permissions leaves the file the
    // default ones, which does not stop its bytes.
    void take_permissions_of(const std::filesystem::path& other);
    // Puts the written bytes on the disk, so that a power cut after the file is named cannot
    // leave it empty.
    Result<> flush_to_disk();

    // Gives the file this name only if no file has it yet (a failure with the code file_exists
    // otherwise); its temporary name, if any, goes.
    Result<> name_as_new(const std::filesystem::path& name);

    // Gives an unnamed file its temporary name, the step before replacing another file with it.
    Result<> name_temporarily();
    // Renames the file from its temporary name over target, which may exist.
    Result<> replace(const std::filesystem::path& target);

  private:
    NewFile(std::intptr_t handle, std::filesystem::path temporary_name, bool named,
            NewFileAccess access)
        : handle_(handle),
          temporary_name_(std::move(temporary_name)),
          named_(named),
          access_(access) {}

    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_ = kNoHandle;  // the system's handle of the open file
    std::filesystem::path temporary_name_;
    bool named_ = false;  // whether temporary_name_ is on the disk and ours to remove
    NewFileAccess access_ = NewFileAccess::system_default;
};

// Whether a new file can be made in folder, or the system's reason why not; nothing is left there.
// temporary_name as for NewFile::create.
Result<> check_takes_new_files(const std::filesystem::path& folder,
                               const std::filesystem::path& temporary_name);

// Renames from to to only if no file has that name yet (a failure with the code file_exists
// otherwise).
Result<> rename_as_new(const std::filesystem::path& from, const std::filesystem::path& to);

// Puts a folder's entries (a rename just made in it) on the disk.
void flush_folder_to_disk(const std::filesystem::path& folder);

}  // namespace picmove::base
