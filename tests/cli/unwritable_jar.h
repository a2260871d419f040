#pragma once

// A cookie jar that stands and can be read but that the store cannot write. No permission stops
// root, so for root the jar belongs to another user; for everyone else its folder takes no new
// files. The folder takes files again when this goes, so that the test's folder can be removed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace picmove::test {

class UnwritableJar {
  public:
    explicit UnwritableJar(const std::filesystem::path& jar) : folder_(jar.parent_path()) {
        if (::geteuid() == 0) {
            EXPECT_EQ(::chown(jar.c_str(), 4242, 4242), 0);
        } else {
            std::filesystem::permissions(
                folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        }
    }
    ~UnwritableJar() {
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
    }
    UnwritableJar(const UnwritableJar&) = delete;
    UnwritableJar& operator=(const UnwritableJar&) = delete;

  private:
    std::filesystem::path folder_;
};

}  // namespace picmove::test
