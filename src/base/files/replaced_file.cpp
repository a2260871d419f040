/*
 * Replaces a file by writing a new one in the same folder and moving it into place. Both overloads
 * end in the one that takes next_part, which settles the real target first, then refuses or
 * prepares, then writes, flushes, names and renames. Each stage needs the one before it to have
 * succeeded, and a failure carries the step it stopped at.
 */
#include "base/files/replaced_file.h"

#include <system_error>
#include <utility>

#include "base/files/temporary_files.h"

namespace picmove::base {
namespace {

ReplaceResult failed(ReplaceStep step, Failure failure) {
    ReplaceResult result(std::move(failure));
    result.failed_at = step;
    return result;
}

}  // namespace

// A missing file, or one whose status cannot be read, counts as not protected, so a first save
// goes through. Mode 0444 has no 0200 bit and is protected; 0644 is not.
bool is_write_protected(const std::filesystem::path& file) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    return !error && std::filesystem::is_regular_file(status) &&
           (status.permissions() & std::filesystem::perms::owner_write) ==
               std::filesystem::perms::none;
}

ReplaceResult replace_file(const std::filesystem::path& path, std::string_view bytes,
                           const ReplaceOptions& options) {
    // The first call hands over all the bytes and leaves the view empty, so the second call ends
    // the loop. Empty bytes end it at once and give an empty file.
    return replace_file(
        path, [&bytes] { return std::exchange(bytes, std::string_view()); }, options);
}

ReplaceResult replace_file(const std::filesystem::path& path,
                           const std::function<std::string_view()>& next_part,
                           const ReplaceOptions& options) {
    const std::optional<std::filesystem::path> file = file_behind_links(path);
    if (!file) {
        return failed(ReplaceStep::following_links,
                      failure_of(std::make_error_code(std::errc::too_many_symbolic_link_levels)));
    }
    if (is_write_protected(*file)) {
        return failed(ReplaceStep::write_protected,
                      Failure{"文件是只读的", std::make_error_code(std::errc::permission_denied)});
    }
    // A bare file name has an empty parent, which leaves no folder to make.
    const std::filesystem::path folder = file->parent_path();
    if (options.make_folder && !folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            return failed(ReplaceStep::creating, failure_of(error));
        }
    }
    // Must come before the new file is made: the sweep goes by name and would take a fresh
    // temporary too.
    remove_temporaries_beside(*file);
    Result<NewFile> written =
        NewFile::create(folder, temporary_beside(*file), options.temporaries, options.access);
    if (!written) {
        return failed(ReplaceStep::creating, written.failure());
    }
    // Set before the first byte: whoever may open the file then could read all that follows.
    written->take_permissions_of(*file);
    // Starts out as success; the first failure ends the loop and skips the later stages.
    Result<> step;
    while (step) {
        const std::string_view part = next_part();
        if (part.empty()) {
            break;
        }
        step = written->write(part);
    }
    if (step) {
        step = written->flush_to_disk();
    }
    if (step) {
        step = written->name_temporarily();
    }
    if (step) {
        step = written->replace(*file);
    }
    if (!step) {
        return failed(ReplaceStep::writing, step.failure());
    }
    flush_folder_to_disk(folder);
    return {};
}

}  // namespace picmove::base
