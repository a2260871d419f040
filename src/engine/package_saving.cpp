#include "engine/package_saving.h"

#include <fstream>
#include <random>
#include <system_error>

#include "engine/durable_file.h"

namespace picmove::engine {
namespace {

constexpr std::size_t kWritePart = std::size_t{1} << 20;

std::filesystem::path utf8_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// An empty std::function throws when called, and the hook is empty by default.
void notify(const SaveFaultHook& hook, SaveStage stage) {
    if (hook) {
        hook(stage);
    }
}

// Copies the package to the backup name; a name already taken (two saves in one second) gets
// "_2", "_3" and so on. A package that is missing or cannot be copied is saved without a backup.
std::optional<std::filesystem::path> make_backup(const SavePlace& place,
                                                 const text::LocalTime& now) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(place.package_path, error)) {
        return std::nullopt;
    }
    const std::string name = backup_file_name(place.base_name, now);
    const std::string stem = name.substr(0, name.size() - std::string_view(".csv").size());
    for (int number = 1; number <= 100; ++number) {
        const std::string candidate =
            number == 1 ? name : stem + "_" + std::to_string(number) + ".csv";
        const std::filesystem::path backup = utf8_path(place.directory + candidate);
        if (std::filesystem::exists(backup, error)) {
            continue;
        }
        if (std::filesystem::copy_file(place.package_path, backup,
                                       std::filesystem::copy_options::none, error)) {
            return backup;
        }
        if (!std::filesystem::exists(backup, error)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::filesystem::path temporary_beside(const std::filesystem::path& package) {
    std::random_device random;
    const auto tag = std::to_string(random()) + std::to_string(random());
    auto name = package.filename();
    name += ".saving-" + tag;
    return package.parent_path() / name;
}

// Writes the text to a temporary file beside the package and renames it over the package.
// Returns the reason (UTF-8) when that fails; the package is then as it was.
std::optional<std::string> replace_package(const std::string& text,
                                           const std::filesystem::path& package,
                                           const SaveFaultHook& hook) {
    if (package.empty() || !package.has_filename()) {
        return "没有数据包路径";
    }
    const std::filesystem::path temporary = temporary_beside(package);
    const auto fail = [&](const std::string& reason) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return reason;
    };
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            return fail("无法创建 " + utf8_of(temporary));
        }
        for (std::size_t at = 0; at < text.size(); at += kWritePart) {
            const std::size_t part = std::min(kWritePart, text.size() - at);
            file.write(text.data() + at, static_cast<std::streamsize>(part));
            notify(hook, SaveStage::part_written);
        }
        file.flush();
        if (!file) {
            return fail("无法写入 " + utf8_of(temporary));
        }
    }
    if (!flush_file_to_disk(temporary)) {
        return fail("无法写入磁盘 " + utf8_of(temporary));
    }
    notify(hook, SaveStage::written);
    std::error_code error;
    const auto old_permissions = std::filesystem::status(package, error).permissions();
    if (!error && old_permissions != std::filesystem::perms::unknown) {
        std::filesystem::permissions(temporary, old_permissions, error);
    }
    std::filesystem::rename(temporary, package, error);
    if (error) {
        return fail("无法替换 " + utf8_of(package) + "：" + error.message());
    }
    notify(hook, SaveStage::replaced);
    return std::nullopt;
}

}  // namespace

std::string backup_file_name(std::string_view base_name, const text::LocalTime& time) {
    return std::string(base_name) + "_" + std::to_string(time.hour) + std::to_string(time.minute) +
           std::to_string(time.second) + "备份.csv";
}

SaveResult save_package(const std::string& gbk_text, const SavePlace& place, bool backup,
                        const text::LocalTime& now, const text::LogSink& log,
                        const SaveFaultHook& hook) {
    SaveResult result;
    if (backup) {
        result.backup = make_backup(place, now);
        if (result.backup) {
            notify(hook, SaveStage::backup_made);
        }
    }
    if (const auto reason = replace_package(gbk_text, place.package_path, hook)) {
        result.reason = *reason;
        log("  文件保存失败！" + *reason + "\r\n");
        return result;
    }
    result.saved = true;
    result.stamp = package::stamp_package(place.package_path);
    log("  文件保存成功！\r\n");
    return result;
}

SaveResult save_at_run_end(PackageText& package, const SaveSwitches& switches,
                           const RunCompletion& completion, const SavePlace& place,
                           const text::LogSink& log) {
    package.run_cleanup_passes(switches.cleanup, log);
    if (switches.tmall536) {
        package.encode_tmall536(package::EncodeOccasion::run_completed, log);
    }
    log("  线程：" + std::to_string(completion.thread) + " 处理完成！成功： " +
        std::to_string(completion.done) + " 失败：" + std::to_string(completion.failed) +
        " 正在保存文件...\r\n");
    SaveResult result;
    package.read([&](const std::string& text) {
        result = save_package(text, place, switches.backup, text::current_local_time(), log);
    });
    return result;
}

SaveResult save_at_stop(PackageText& package, const SaveSwitches& switches,
                        const RunProgress& progress, const SavePlace& place,
                        const text::LogSink& log) {
    if (switches.tmall536) {
        package.encode_tmall536(package::EncodeOccasion::run_stopped, log);
    }
    log("  中途停止，总数：" + std::to_string(progress.row_total) + "张，已处理" +
        std::to_string(progress.done) +
        "张，下次可以选择该文接继续处理，已处理地址将不会再列出！ 正在保存文件...\r\n");
    SaveResult result;
    package.read([&](const std::string& text) {
        result = save_package(text, place, switches.backup, text::current_local_time(), log);
    });
    return result;
}

}  // namespace picmove::engine
