#include "cli/package_inputs.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "base/text/gbk_search.h"
#include "base/text/path_text.h"
#include "engine/rewrite/own_file_names.h"

namespace picmove::cli {
namespace {

// Whether a regular file other than the one given, named base and an ending, is in the folder.
bool has_package_beside(const std::filesystem::path& file, const std::string& base) {
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator(file.parent_path(), error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = base::utf8_of(it->path().filename());
        const std::size_t dot = name.rfind('.');
        std::error_code type_error;
        if (dot != std::string::npos && name.substr(0, dot) == base &&
            it->path().filename() != file.filename() && it->is_regular_file(type_error)) {
            return true;
        }
    }
    return false;
}

// The ".csv" files of a folder in name order, and those skipped.
void add_folder(const std::filesystem::path& folder, bool recursive,
                std::vector<std::filesystem::path>& found, std::vector<SkippedFile>& skipped) {
    std::error_code error;
    const auto take = [&](const std::filesystem::directory_entry& entry) {
        std::error_code type_error;
        const std::string name = base::utf8_of(entry.path().filename());
        if (!has_csv_ending(name) || entry.is_directory(type_error)) {
            return;
        }
        std::optional<std::string> why;
        if (!entry.is_regular_file(type_error)) {
            why = "不是普通文件";
        } else {
            why = own_file_reason(entry.path());
        }
        if (why) {
            skipped.push_back({base::utf8_of(entry.path()), std::move(*why)});
        } else {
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
    std::sort(skipped.begin(), skipped.end(),
              [](const SkippedFile& a, const SkippedFile& b) { return a.shown < b.shown; });
}

}  // namespace

bool has_csv_ending(std::string_view name) {
    return name.size() > 4 && base::fold_case(name.substr(name.size() - 4)) == ".csv";
}

std::optional<std::string> own_file_reason(const std::filesystem::path& file) {
    const std::string name = base::utf8_of(file.filename());
    if (engine::is_run_report_name(name)) {
        return "这是搬家报告";
    }
    const std::optional<std::string> base = engine::backup_base_name(name);
    if (base && has_package_beside(file, *base)) {
        return "这是本程序做的备份";
    }
    return std::nullopt;
}

PackageInputs packages_of(const std::vector<std::string>& names, bool recursive) {
    PackageInputs inputs;
    std::set<std::filesystem::path> taken;
    const auto add = [&](std::string shown, std::filesystem::path file) {
        std::error_code error;
        std::filesystem::path same = std::filesystem::weakly_canonical(file, error);
        if (error) {
            same = std::filesystem::absolute(file, error);
        }
        if (taken.insert(same).second) {
            inputs.packages.push_back({std::move(shown), std::move(file)});
        }
    };
    for (const std::string& name : names) {
        const std::filesystem::path path = base::utf8_path(name);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::filesystem::path> found;
            std::vector<SkippedFile> skipped;
            add_folder(path, recursive, found, skipped);
            for (std::filesystem::path& file : found) {
                std::string shown = base::utf8_of(file);
                add(std::move(shown), std::move(file));
            }
            inputs.skipped.insert(inputs.skipped.end(), skipped.begin(), skipped.end());
        } else {
            add(name, path);
        }
    }
    return inputs;
}

void name_skipped(const PackageInputs& inputs, std::ostream& err) {
    for (const SkippedFile& file : inputs.skipped) {
        err << "picmove-cli: 跳过 " << file.shown << "：" << file.why << "\n";
    }
}

}  // namespace picmove::cli
