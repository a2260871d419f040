#pragma once

// A lock on a whole file that every process of the machine sees, for work that two programs must
// not do at once. The system lets it go when the process that holds it ends, however it ends, so
// that a killed holder never blocks the next one; the file itself stays empty and says nothing.
// What differs between systems (flock, LockFileEx) lives in the file of each system.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"

namespace picmove::base {

class FileLock {
  public:
    // An exclusive lock has one holder; shared ones have any number, while nobody holds the
    // file exclusively.
    enum class Kind { exclusive, shared };

    // Takes the lock of file without waiting: nothing while another holder has it in a way
    // that excludes this one, in this process or another. A missing file is made, empty and
    // readable by the user only; a symbolic link, or anything but a plain file, is refused.
    static Result<std::optional<FileLock>> try_take(const std::filesystem::path& file,
                                                    Kind kind = Kind::exclusive);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Lets the lock go.
    ~FileLock();

  private:
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}

    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t handle_;  // the system's handle of the open file
};

}  // namespace picmove::base
