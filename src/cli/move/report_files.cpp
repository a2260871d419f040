#include "cli/move/report_files.h"

#include "base/text/path_text.h"
#include "cli/package_inputs.h"
#include "engine/report/run_report.h"

namespace picmove::cli {

Result<> check_report_choice(const PackageArguments& parsed, bool several) {
    const auto named = parsed.values.find("--report");
    if (named == parsed.values.end()) {
        return {};
    }
    if (has_flag(parsed, "--no-report")) {
        return Failure{"--report 和 --no-report 不能同时使用"};
    }
    const std::string& value = named->second;
    std::error_code error;
    if (several && (std::filesystem::is_regular_file(base::utf8_path(value), error) ||
                    has_csv_ending(value))) {
        return Failure{"处理多个数据包时 --report 须是存放报告的文件夹，不能是文件：" + value};
    }
    return {};
}

ReportFiles::ReportFiles(const PackageArguments& parsed, bool several)
    : parsed_(parsed), several_(several) {}

Result<std::optional<std::filesystem::path>> ReportFiles::for_package(
    const package::PackagePlace& place) {
    const auto named = parsed_.values.find("--report");
    if (has_flag(parsed_, "--no-report")) {
        return std::optional<std::filesystem::path>();
    }
    std::filesystem::path folder = base::utf8_path(place.directory);
    if (named != parsed_.values.end()) {
        std::error_code error;
        std::filesystem::path file =
            std::filesystem::absolute(base::utf8_path(named->second), error);
        if (error || named->second.empty()) {
            return Failure{"无法使用报告文件 " + named->second};
        }
        if (!several_) {
            return std::optional(std::move(file));
        }
        std::filesystem::create_directories(file, error);
        if (!std::filesystem::is_directory(file, error)) {
            return Failure{"--report 在处理多个数据包时须是文件夹：" + named->second};
        }
        folder = std::move(file);
    }
    // Of the numbers up to one past the count of reports taken so far, one is free.
    for (int number = 1;; ++number) {
        std::filesystem::path report = folder / engine::run_report_name(place.base_name, number);
        if (taken_.insert(report.lexically_normal()).second) {
            return std::optional(std::move(report));
        }
    }
}

}  // namespace picmove::cli
