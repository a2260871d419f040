#pragma once

// A cookie jar that stands and can be read but that the store cannot write. No permission stops
// root, so for root the jar belongs to another user; for everyone else its folder takes no new
// files, and on Windows, which keeps no write permission of a folder, the jar is read-only. The
// folder and the jar take writes again when this goes, so that the test's folder can be removed.

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "support/system/file_kinds.h"

namespace picmove::test {

class UnwritableJar {
  public:
    explicit UnwritableJar(const std::filesystem::path& jar)
        : jar_(jar), folder_(jar.parent_path()) {
        if (running_as_root()) {
            give_to_another_user(jar);
        } else if (unix_files_available()) {
            std::filesystem::permissions(
                folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        } else {
            std::filesystem::permissions(jar, std::filesystem::perms::owner_read);
        }
    }
    ~UnwritableJar() {
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
        if (!running_as_root() && !unix_files_available()) {
            std::filesystem::permissions(
                jar_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                ignored);
        }
    }
    UnwritableJar(const UnwritableJar&) = delete;
    UnwritableJar& operator=(const UnwritableJar&) = delete;

  private:
    std::filesystem::path jar_;
    std::filesystem::path folder_;
};

}  // namespace picmove::test
