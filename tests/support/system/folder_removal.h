#pragma once

// Removing a test's folder with all it holds: read-only entries too, which Windows removes only
// once they are writable, and paths longer than the 260 characters that std::filesystem's
// removal on Windows (MinGW's) goes no further than. What cannot be removed stays.

#include <filesystem>

namespace picmove::test {

void remove_tree(const std::filesystem::path& folder);

}  // namespace picmove::test
