#pragma once

// A program a test starts beside itself and collects: its standard output and error go to files,
// and every wait for its end is bounded, so that a program that hangs is killed rather than left
// behind (a zombie or a stray process holding a port).

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace picmove::test {

// The ways a test ends a program from outside, with what each is on Windows.
enum class Ending {
    interrupt,  // Ctrl+C: SIGINT; on Windows a Ctrl+C to the test's console
    terminate,  // SIGTERM; the same Ctrl+C on Windows, which has no such signal
    hang_up,    // SIGHUP; the same Ctrl+C on Windows
    kill,       // SIGKILL; TerminateProcess
};

// Why a test that ends its program with a Ctrl+C cannot run where interrupts_reach_programs()
// is false.
inline constexpr const char* kNoConsole =
    "Ctrl+C reaches a Windows program only through a console, and this test runs without one "
    "(Wine gives a program a console only when it starts on a terminal)";

// A program's own exit code, or this one when it did not end by itself (a signal, a crash).
constexpr int kEndedByKill = -1;

class SpawnedProgram {
  public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    // command holds the program's path first; environment: variables set for it on top of ours.
    // Nothing when it cannot be started.
    static std::optional<SpawnedProgram> start(std::vector<std::string> command,
                                               const std::filesystem::path& out,
                                               const std::filesystem::path& err,
                                               const Environment& environment = {});
    // A program still running is killed and collected.
    ~SpawnedProgram();
    SpawnedProgram(SpawnedProgram&&) noexcept;
    SpawnedProgram& operator=(SpawnedProgram&&) noexcept;

    // False when the program has ended already, or the ending cannot be sent.
    bool end(Ending how);
    // Whether the endings other than kill reach a program the test starts.
    static bool interrupts_reach_programs();
    // Its exit code or kEndedByKill once it has ended; past the limit it is killed, collected,
    // and nothing comes back.
    std::optional<int> wait(std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool running();

  private:
    struct Process;
    explicit SpawnedProgram(std::unique_ptr<Process> process);
    std::unique_ptr<Process> process_;
};

// Runs the program to its end: its exit code, kEndedByKill, or nothing when it could not be
// started or did not end within the limit.
std::optional<int> run_program(std::vector<std::string> command, const std::filesystem::path& out,
                               const std::filesystem::path& err,
                               const SpawnedProgram::Environment& environment = {},
                               std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace picmove::test
