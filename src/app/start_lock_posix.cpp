#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "app/start_lock.h"

namespace picmove::app {
namespace {

constexpr mode_t kUserOnly = S_IRUSR | S_IWUSR;
constexpr std::chrono::milliseconds kLookAgain{10};

}  // namespace

struct StartLock::Held {
    explicit Held(int descriptor) : fd(descriptor) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    // Closing lets go of the lock; the file stays, so that every start locks the same one.
    ~Held() { ::close(fd); }

    int fd;
};

StartLock::StartLock(std::unique_ptr<Held> held) : held_(std::move(held)) {}
StartLock::StartLock(StartLock&&) noexcept = default;
StartLock& StartLock::operator=(StartLock&&) noexcept = default;
StartLock::~StartLock() = default;

std::optional<StartLock> StartLock::take(const std::filesystem::path& file,
                                         std::chrono::milliseconds wait) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kUserOnly);
    if (fd < 0) {
        return std::nullopt;
    }
    auto held = std::make_unique<Held>(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, kUserOnly) != 0) {
        return std::nullopt;
    }
    // A start holds the lock for one question to the socket, so the wait is short; one that
    // holds it far longer has hung, and the starts after it go on without.
    const auto until = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kLookAgain);
    }
    return StartLock(std::move(held));
}

}  // namespace picmove::app
