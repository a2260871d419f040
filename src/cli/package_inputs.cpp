#include "cli/package_inputs.h"

#include <algorithm>
#include <regex>
#include <set>

#include "engine/run_report.h"
#include "text/path_text.h"

namespace picmove::cli {
namespace {

// The ".csv" files of a folder, in name order.
std::vector<std::filesystem::path> folder_packages(const std::filesystem::path& folder,
                                                   bool recursive) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    const auto take = [&](const std::filesystem::directory_entry& entry) {
        std::error_code type_error;
        const std::string name = text::utf8_of(entry.path().filename());
        if (entry.is_regular_file(type_error) && name.size() > 4 && name.ends_with(".csv") &&
            !is_program_file_name(name)) {
            found.push_back(entry.path());
        }
    };
    if (recursive) {
        for (auto it = std::filesystem::recursive_directory_iterator(
                 folder, std::filesystem::directory_options::skip_permission_denied, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            take(*it);
        }
    } else {
        for (auto it = std::filesystem::directory_iterator(folder, error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            take(*it);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

bool is_program_file_name(const std::string& name) {
    // "<base>_<hour><minute><second>备份.csv", or "…备份_<n>.csv" when that name was taken; and
    // "<base>_搬家报告.csv", or "…_搬家报告_<n>.csv" for a later package of the same name.
    static const std::regex backup("_[0-9]+备份(_[0-9]+)?\\.csv$");
    static const std::regex numbered_report("_搬家报告_[0-9]+\\.csv$");
    return name.ends_with(engine::kReportEnding) || std::regex_search(name, backup) ||
           std::regex_search(name, numbered_report);
}

std::vector<PackageInput> packages_of(const std::vector<std::string>& names, bool recursive) {
    std::vector<PackageInput> packages;
    std::set<std::filesystem::path> taken;
    const auto add = [&](std::string shown, std::filesystem::path file) {
        std::error_code error;
        std::filesystem::path same = std::filesystem::weakly_canonical(file, error);
        if (error) {
            same = std::filesystem::absolute(file, error);
        }
        if (taken.insert(same).second) {
            packages.push_back({std::move(shown), std::move(file)});
        }
    };
    for (const std::string& name : names) {
        const std::filesystem::path path = text::utf8_path(name);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            for (std::filesystem::path& file : folder_packages(path, recursive)) {
                std::string shown = text::utf8_of(file);
                add(std::move(shown), std::move(file));
            }
        } else {
            add(name, path);
        }
    }
    return packages;
}

}  // namespace picmove::cli
