/*
 * Follows links one step at a time and reads permissions, both with error codes, so a file system
 * error becomes a result and not an exception.
 */
#include "text/replaced_file.h"

#include <system_error>

namespace picmove::text {
namespace {

constexpr int kMostLinks = 40;

}  // namespace

std::optional<std::filesystem::path> file_behind_links(std::filesystem::path path) {
    for (int step = 0; step < kMostLinks; ++step) {
        std::error_code error;
        // A name that does not exist is no link either, so it comes back as the answer.
        if (!std::filesystem::is_symlink(path, error)) {
            return path;
        }
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) {
            return std::nullopt;
        }
        // A relative target counts from the link's folder: "/a/link" to "b/c" leads to "/a/b/c".
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

bool is_write_protected(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    return !error && std::filesystem::is_regular_file(status) &&
           (status.permissions() & std::filesystem::perms::owner_write) ==
               std::filesystem::perms::none;
}

}  // namespace picmove::text
