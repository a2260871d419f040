#pragma once

// A part of a test that runs in a process of its own, so that the test can kill it in the middle
// of its work, or hold something in another process: the test program starts itself again with
// the part's name and arguments, and the part runs there before any test would, then the
// process ends with the part's result as its exit code.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/system/spawned_program.h"

namespace picmove::test {

using ChildPart = int (*)(const std::vector<std::string>& arguments);

bool register_child_part(const char* name, ChildPart part);

// Its standard output and error go to the files.
std::optional<SpawnedProgram> start_child_part(std::string_view name,
                                               const std::vector<std::string>& arguments,
                                               const std::filesystem::path& out,
                                               const std::filesystem::path& err);

}  // namespace picmove::test

// Defines a part, at namespace scope: PICMOVE_CHILD_PART(name) { ... return code; }, with the
// part's arguments in `arguments`.
#define PICMOVE_CHILD_PART(name)                                        \
    int name##_child_part(const std::vector<std::string>& arguments);   \
    const bool name##_child_part_registered =                           \
        ::picmove::test::register_child_part(#name, name##_child_part); \
    int name##_child_part([[maybe_unused]] const std::vector<std::string>& arguments)
