#pragma once

// The lock a start of picmove holds while it asks for a running window and, when none answers,
// opens the hand-over socket itself: two starts that asked at the same moment would otherwise
// both find nobody and both become the window. The lock is a file beside the socket, of the
// user's own; the system lets go of it when its holder ends, however it ends.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace picmove::app {

class StartLock {
  public:
    // Waits at most wait for the lock of file, made when missing. Nothing when the file cannot be
    // made, is no plain file of the user's own (a link planted there is not followed), or the
    // lock is still taken after wait.
    static std::optional<StartLock> take(const std::filesystem::path& file,
                                         std::chrono::milliseconds wait);

    StartLock(StartLock&&) noexcept;
    StartLock& operator=(StartLock&&) noexcept;
    ~StartLock();

  private:
    struct Held;
    explicit StartLock(std::unique_ptr<Held> held);

    std::unique_ptr<Held> held_;
};

}  // namespace picmove::app
