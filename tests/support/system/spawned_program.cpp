/*
 * Starts a program and waits for it; wait collects it even past the limit, so the destructor has
 * nothing left to kill, and nullopt covers both a failed start and a timeout.
 */
#include "support/system/spawned_program.h"

namespace picmove::test {

std::optional<int> run_program(std::vector<std::string> command, const std::filesystem::path& out,
                               const std::filesystem::path& err,
                               const SpawnedProgram::Environment& environment,
                               std::chrono::milliseconds limit) {
    std::optional<SpawnedProgram> program =
        SpawnedProgram::start(std::move(command), out, err, environment);
    if (!program) {
        return std::nullopt;
    }
    return program->wait(limit);
}

}  // namespace picmove::test
