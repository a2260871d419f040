/*
 * Follows symbolic links one by one to a path that is none, giving nothing if a link cannot be
 * read or the steps run out, as in a circle.
 */
#include <system_error>

#include "base/files/replaced_file.h"

namespace picmove::base {
namespace {

constexpr int kMostLinks = 40;

}  // namespace

std::optional<std::filesystem::path> file_behind_links(std::filesystem::path path) {
    for (int step = 0; step < kMostLinks; ++step) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error)) {
            return path;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            return std::nullopt;
        }
        // A relative target counts from the link's folder: /a/link to b/c gives /a/b/c.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

}  // namespace picmove::base
