#include <system_error>

#include "support/system/folder_removal.h"

namespace picmove::test {

void remove_tree(const std::filesystem::path& folder) {
    std::error_code failed;
    if (std::filesystem::remove_all(folder, failed) != static_cast<std::uintmax_t>(-1)) {
        return;
    }
    // A folder without write permission keeps what it holds.
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, ignored);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(ignored)) {
        std::filesystem::permissions(
            entry->path(), std::filesystem::perms::owner_all,
            std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ignored);
    }
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace picmove::test
