#include "cli/report_files.h"

#include "engine/run_report.h"
#include "text/path_text.h"

namespace picmove::cli {

ReportFiles::ReportFiles(const PackageArguments& parsed, bool several)
    : parsed_(parsed), several_(several) {}

Result<std::optional<std::filesystem::path>> ReportFiles::for_package(
    const package::PackagePlace& place) {
    const bool none = has_flag(parsed_, "--no-report");
    const auto named = parsed_.values.find("--report");
    if (named != parsed_.values.end() && none) {
        return Failure{"--report 和 --no-report 不能同时使用"};
    }
    if (none) {
        return std::optional<std::filesystem::path>();
    }
    std::filesystem::path folder = text::utf8_path(place.directory);
    if (named != parsed_.values.end()) {
        std::error_code error;
        std::filesystem::path file =
            std::filesystem::absolute(text::utf8_path(named->second), error);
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
