#pragma once

// What replacing a file the seller keeps (the package, the options file) must respect: symbolic
// links lead to the file that is replaced and stay links, and a file the seller made read-only is
// not replaced.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "base/files/durable_file.h"
#include "base/result.h"

namespace picmove::base {

// The file that path leads to through symbolic links. Nothing when the links go round in a
// circle or cannot be read.
std::optional<std::filesystem::path> file_behind_links(std::filesystem::path path);

// Whether the file is a regular file without its owner's write bit. Renaming over it needs only
// the folder's rights, and the system lets an administrator write anyway, so the bit is what
// tells.
bool is_write_protected(const std::filesystem::path& file);

struct ReplaceOptions {
    // The new file's readers from its first byte on. With owner_only it keeps the owner's bits of
    // the file it replaces and no others; otherwise it takes that file's permissions whole.
    NewFileAccess access = NewFileAccess::system_default;
    bool make_folder = false;  // the file's folder is made when it is missing
    TemporaryFiles temporaries = TemporaryFiles::unnamed_where_possible;
};

// Where a replace that failed stopped, so that the caller can say it in its own words.
enum class ReplaceStep {
    following_links,  // the links go round in a circle or cannot be read
    write_protected,
    creating,  // the new file could not be made beside the file (its folder, when asked)
    writing,   // writing, flushing or renaming it
};
struct [[nodiscard]] ReplaceResult : Result<> {
    using Result<>::Result;
    ReplaceStep failed_at{};
};

// Replaces the file that path leads to with bytes. They go to a new file in its folder that is
// flushed to the disk and then renamed over it, and the folder is flushed too: the file holds the
// old or the new bytes at every moment, and a process killed or a disk full on the way leaves the
// old one whole. A symbolic link stays a link to the file it names, and a write-protected file is
// not replaced. What a killed replace left beside the file goes first.
ReplaceResult replace_file(const std::filesystem::path& path, std::string_view bytes,
                           const ReplaceOptions& options = {});
// The same with the bytes a part at a time, so that a big file never stands whole in memory:
// next_part gives the next part, and empty at their end.
ReplaceResult replace_file(const std::filesystem::path& path,
                           const std::function<std::string_view()>& next_part,
                           const ReplaceOptions& options = {});

}  // namespace picmove::base
