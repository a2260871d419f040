#pragma once

// A full disk for the test that holds it: writes that would make a file larger than the limit
// fail (EFBIG) instead of ending the process. The limit and the signal's handling are restored
// when it goes. Windows has no such limit for a process, so there it cannot be had: a case that
// needs it asks available() first and says it cannot hold.

#include <cstdint>

namespace picmove::test {

class FileSizeLimit {
  public:
    static bool available();
    // Why there is none, where there is none.
    static constexpr const char* kMissing =
        "Windows has no file size limit for a process, and no full disk can be made for one test";

    explicit FileSizeLimit(std::uint64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    std::uint64_t saved_current_ = 0;
    std::uint64_t saved_most_ = 0;
    void (*saved_handler_)(int) = nullptr;
};

}  // namespace picmove::test
