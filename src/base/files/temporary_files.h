#pragma once

// The names our files have between being written and being put into place: the file name they
// stand for, ".saving-" and a random tag. A process killed in that moment leaves them behind, and
// the next save of the same package takes them away.

#include <filesystem>

namespace picmove::base {

// A fresh temporary name in the folder of file, standing for file.
std::filesystem::path temporary_beside(const std::filesystem::path& file);

// Removes the temporary files that stand for file in its folder.
void remove_temporaries_beside(const std::filesystem::path& file);

// Removes every temporary file of ours in a folder that holds only our files.
void remove_temporaries_in(const std::filesystem::path& folder);

}  // namespace picmove::base
