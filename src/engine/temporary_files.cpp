/*
 * Names temporary files next to their target and removes leftovers, both relying on the same mark
 * after the target's name.
 */
#include "engine/temporary_files.h"

#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace picmove::engine {
namespace {

constexpr char kTemporaryMark[] = ".saving-";

}  // namespace

// Only builds a path; no file is created. Staying in the target's folder lets a later rename
// remain on one volume.
std::filesystem::path temporary_beside(const std::filesystem::path& file) {
    std::random_device random;
    std::filesystem::path name = file.filename();
    name += kTemporaryMark;
    name += std::to_string(random()) + std::to_string(random());
    return file.parent_path() / name;
}

void remove_temporaries_beside(const std::filesystem::path& file) {
    if (!file.has_filename()) {
        return;
    }
    std::filesystem::path name = file.filename();
    name += kTemporaryMark;
    const std::u8string prefix = name.u8string();
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    // Matches are collected first and deleted afterwards, so the folder does not change while it
    // is being read. For "a.csv" the prefix is "a.csv.saving-".
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().u8string().starts_with(prefix) &&
            entry->is_regular_file(error)) {
            stale.push_back(entry->path());
        }
    }
    for (const auto& path : stale) {
        std::filesystem::remove(path, error);
    }
}

}  // namespace picmove::engine
