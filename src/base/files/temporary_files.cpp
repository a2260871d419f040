/*
 * Makes temporary names and sweeps up the files that bear them. Naming and both sweeps share one
 * mark, so a change to it leaves files named the old way unrecognised. The sweeps are best effort
 * and report no failure.
 */
#include "base/files/temporary_files.h"

#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace picmove::base {
namespace {

constexpr char kTemporaryMark[] = ".saving-";

// Gathers the matches before removing them, because a directory iterator need not cope with
// entries that vanish during the walk. A folder with a matching name is left alone.
void remove_files_in(const std::filesystem::path& folder,
                     const std::function<bool(const std::u8string&)>& ours) {
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (ours(entry->path().filename().u8string()) && entry->is_regular_file(error)) {
            stale.push_back(entry->path());
        }
    }
    for (const auto& path : stale) {
        std::filesystem::remove(path, error);
    }
}

}  // namespace

// For "a/b.zip" this gives "a/b.zip.saving-" and two random numbers run together.
std::filesystem::path temporary_beside(const std::filesystem::path& file) {
    std::random_device random;
    std::filesystem::path name = file.filename();
    name += kTemporaryMark;
    name += std::to_string(random()) + std::to_string(random());
    return file.parent_path() / name;
}

void remove_temporaries_beside(const std::filesystem::path& file) {
    // Without a file name the prefix would be the bare mark.
    if (!file.has_filename()) {
        return;
    }
    std::filesystem::path name = file.filename();
    name += kTemporaryMark;
    const std::u8string prefix = name.u8string();
    remove_files_in(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."),
                    [&](const std::u8string& entry) { return entry.starts_with(prefix); });
}

void remove_temporaries_in(const std::filesystem::path& folder) {
    // The array's closing null is left off, since no file name holds one and nothing would match.
    const std::u8string mark(std::begin(kTemporaryMark), std::end(kTemporaryMark) - 1);
    remove_files_in(
        folder, [&](const std::u8string& name) { return name.find(mark) != std::u8string::npos; });
}

}  // namespace picmove::base
