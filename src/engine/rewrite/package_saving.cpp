#include "engine/rewrite/package_saving.h"

#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "base/files/durable_file.h"
#include "base/files/file_error.h"
#include "base/files/replaced_file.h"
#include "base/files/temporary_files.h"
#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "engine/rewrite/file_texts.h"
#include "engine/rewrite/package_backup.h"
#include "package/tmall536.h"

namespace picmove::engine {
namespace {

constexpr std::size_t kWritePart = std::size_t{1} << 20;
constexpr int kMostSetAsideNumbers = 100;

void notify(const SaveFaultHook& hook, SaveStage stage) {
    if (hook) {
        hook(stage);
    }
}

// The text in a new file in the package folder, on the disk but without its name yet.
Result<base::NewFile> written_beside(std::string_view text, const std::filesystem::path& package,
                                     const SaveFaultHook& hook, base::TemporaryFiles temporaries) {
    const std::string name = base::utf8_of(package);
    Result<base::NewFile> file =
        base::NewFile::create(package.parent_path(), base::temporary_beside(package), temporaries);
    if (!file) {
        return Failure{with_reason("无法在数据包所在文件夹创建文件 " + name, file.failure())};
    }
    for (std::size_t at = 0; at < text.size(); at += kWritePart) {
        const std::size_t part = std::min(kWritePart, text.size() - at);
        if (Result<> written = file->write(text.substr(at, part)); !written) {
            return Failure{with_reason("无法写入 " + name, written.failure())};
        }
        notify(hook, SaveStage::part_written);
    }
    file->take_permissions_of(package);
    if (Result<> flushed = file->flush_to_disk(); !flushed) {
        return Failure{with_reason("无法写入磁盘 " + name, flushed.failure())};
    }
    notify(hook, SaveStage::written);
    return file;
}

// Renames the new file over the package; when that fails the package is as it was.
Result<> replace_package(base::NewFile& file, const std::filesystem::path& package,
                         const SaveFaultHook& hook) {
    const std::string name = base::utf8_of(package);
    if (Result<> named = file.name_temporarily(); !named) {
        return Failure{with_reason("无法写入 " + name, named.failure())};
    }
    notify(hook, SaveStage::named);
    if (Result<> replaced = file.replace(package); !replaced) {
        return Failure{with_reason("无法替换 " + name, replaced.failure()),
                       replaced.failure().code};
    }
    base::flush_folder_to_disk(package.parent_path());
    notify(hook, SaveStage::replaced);
    return {};
}

std::string two_digits(int value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// Gives the new file the set-aside name beside the package, never one that a file has already.
Result<std::filesystem::path> set_aside(base::NewFile& file, const std::filesystem::path& package,
                                        const base::LocalTime& now, const SaveFaultHook& hook) {
    const std::string name = base::utf8_of(package.filename()) + std::string(kSetAsideEnding) +
                             std::to_string(now.year) + two_digits(now.month) +
                             two_digits(now.day) + "-" + two_digits(now.hour) +
                             two_digits(now.minute) + two_digits(now.second);
    for (int number = 1; number <= kMostSetAsideNumbers; ++number) {
        const std::filesystem::path candidate =
            package.parent_path() /
            base::utf8_path(number == 1 ? name : name + "-" + std::to_string(number));
        Result<> named = file.name_as_new(candidate);
        if (named) {
            base::flush_folder_to_disk(package.parent_path());
            notify(hook, SaveStage::set_aside);
            return candidate;
        }
        if (named.failure().code != std::errc::file_exists) {
            return Failure{
                with_reason("无法建立文件 " + base::utf8_of(candidate), named.failure())};
        }
    }
    return Failure{"文件名 " + name + " 等都已被占用"};
}

// Whether the file holds exactly these bytes: a run that changed nothing has nothing to write.
bool file_holds(const std::filesystem::path& file, std::string_view bytes) {
    std::error_code error;
    if (std::filesystem::file_size(file, error) != bytes.size() || error) {
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<char> part(kWritePart);
    for (std::size_t at = 0; at < bytes.size(); at += part.size()) {
        const std::size_t size = std::min(part.size(), bytes.size() - at);
        if (!in.read(part.data(), static_cast<std::streamsize>(size)) ||
            std::memcmp(part.data(), bytes.data() + at, size) != 0) {
            return false;
        }
    }
    return in.peek() == std::ifstream::traits_type::eof();
}

// Whether the file holds the text already, in the form it has: a UTF-16 package of GBK
// characters is written as GBK only when the run changed it. bytes: what saving would write, in
// UTF-16 already or not.
bool holds_text_already(const std::filesystem::path& file, const std::string& text,
                        package::PackageEncoding read_as, std::string_view bytes, bool utf16) {
    if (read_as == package::PackageEncoding::utf16le && !utf16) {
        return file_holds(file, "\xFF\xFE" + base::gb18030_to_utf16le(text));
    }
    return file_holds(file, bytes);
}

// Those that a killed save left beside the package, the file behind its links and its backup.
void remove_temporaries_of(const package::PackagePlace& place, const std::filesystem::path& file,
                           const std::filesystem::path& backup_temporary_of) {
    base::remove_temporaries_beside(place.file);
    if (file != place.file) {
        base::remove_temporaries_beside(file);
    }
    if (backup_temporary_of.parent_path() != place.file.parent_path()) {
        base::remove_temporaries_beside(backup_temporary_of);
    }
}

// The form the package file gets. GBK when GBK holds every character, which is what the
// Assistant reads: the text as it is. Otherwise a UTF-16 package stays UTF-16, and any other is
// GB18030, GBK wherever GBK has the character; the log says why.
struct FileForm {
    std::optional<std::string> converted;  // nothing: the text as it is
    std::string_view reason;               // the log line, when not GBK
};
FileForm file_form(const std::string& text, package::PackageEncoding encoding) {
    if (encoding == package::PackageEncoding::utf16le) {
        // Its characters were made GB18030 at reading, and a few of GB18030's two-byte ones
        // are not code page 936's: only the whole check tells.
        if (base::holds_only_gbk(text)) {
            return {};
        }
        return {"\xFF\xFE" + base::gb18030_to_utf16le(text),
                "  数据包含有GBK无法表示的字符，按原来的UTF-16编码保存\r\n"};
    }
    // A GBK package's bytes are saved as they are in either form; only a character GBK lacks
    // is worth a line, and the cheap scan finds those.
    if (!base::has_four_byte_characters(text)) {
        return {};
    }
    return {std::nullopt, "  数据包含有GBK无法表示的字符，按GB18030编码保存\r\n"};
}

// The Assistant 5.36 cells are encoded in a copy that only the file gets: the text kept for the
// next run stays decoded, so that a retry still finds the addresses inside those cells.
std::optional<std::string> encoded_for_saving(const PackageText& package,
                                              const SaveSwitches& switches,
                                              package::EncodeOccasion occasion,
                                              const base::LogSink& log) {
    if (!switches.tmall536) {
        return std::nullopt;
    }
    std::string text = package.text();
    package::encode_tmall536_cells(text, occasion, log);
    return text;
}

SaveResult save_run_text(const PackageText& package, const std::optional<std::string>& encoded,
                         const SaveSwitches& switches, const package::PackagePlace& place,
                         const std::optional<package::PackageStamp>& listed,
                         const base::LogSink& log) {
    const base::LocalTime now = base::current_local_time();
    if (encoded) {
        return save_package(*encoded, place, listed, switches.backup, now, log);
    }
    std::optional<SaveResult> result;
    package.read([&](const std::string& text) {
        result.emplace(save_package(text, place, listed, switches.backup, now, log));
    });
    return std::move(*result);
}

}  // namespace

SaveResult save_package(const std::string& package_text, const package::PackagePlace& place,
                        const std::optional<package::PackageStamp>& listed, bool backup,
                        const base::LocalTime& now, const base::LogSink& log,
                        const SaveFaultHook& hook, base::TemporaryFiles temporaries) {
    const auto fail = [&](std::string reason) {
        log("  文件保存失败！" + reason + "\r\n");
        return Failure{std::move(reason)};
    };
    if (place.file.empty() || !place.file.has_filename()) {
        return fail("没有数据包路径");
    }
    const package::PackageEncoding read_as =
        listed ? listed->encoding : package::PackageEncoding::gbk;
    const FileForm form = file_form(package_text, read_as);
    const std::optional<std::string>& converted = form.converted;
    const std::string_view bytes = converted ? *converted : std::string_view(package_text);
    const auto say_why = [&] {
        if (!form.reason.empty()) {
            log(form.reason);
        }
    };
    const std::optional<std::filesystem::path> file = base::file_behind_links(place.file);
    if (!file) {
        return fail("无法找到符号链接 " + base::utf8_of(place.file) + " 所指的文件");
    }
    // Whatever took the package's place while the run went on is the seller's newer work.
    const auto replaced_meanwhile = [&] {
        return listed && !package::is_unchanged(*listed, place.file);
    };
    const std::string changed =
        "数据包 " + base::utf8_of(place.file) + " 在处理期间被改动过，已保持原样；";
    // why: what kept the package as it was, the first half of the message.
    const auto put_aside = [&](Result<base::NewFile>& written,
                               const std::string& why) -> SaveResult {
        if (!written) {
            return fail(why + "处理结果也无法另存：" + written.reason());
        }
        const Result<std::filesystem::path> aside = set_aside(*written, *file, now, hook);
        if (!aside) {
            return fail(why + "处理结果也无法另存：" + aside.reason());
        }
        SaveResult refused = fail(why + "处理结果已另存为 " + base::utf8_of(*aside));
        refused.set_aside = *aside;
        return refused;
    };
    if (!replaced_meanwhile() && base::is_write_protected(*file)) {
        return fail("数据包 " + base::utf8_of(*file) + " 是只读文件，已保持原样");
    }
    const std::filesystem::path backup_folder = base::utf8_path(place.directory);
    const std::filesystem::path backup_temporary_of = backup_folder / place.file.filename();
    remove_temporaries_of(place, *file, backup_temporary_of);
    if (replaced_meanwhile()) {
        say_why();
        Result<base::NewFile> written = written_beside(bytes, *file, hook, temporaries);
        return put_aside(written, changed);
    }
    SavedPackage saved;
    if (holds_text_already(*file, package_text, read_as, bytes, converted.has_value())) {
        saved.stamp = package::stamp_package(place.file);
        if (saved.stamp) {
            saved.stamp->encoding = read_as;
        }
        // The file holds the run's result: nothing to save, which is no failure. Nor a save:
        // "文件保存成功！" would tell the seller that something was written.
        log("  数据包没有改动，不必重写\r\n");
        return saved;
    }
    say_why();
    if (backup) {
        auto made = back_up_package(
            {*file, backup_folder, place.base_name, base::temporary_beside(backup_temporary_of)},
            now, temporaries, [&] { notify(hook, SaveStage::backup_part_copied); });
        if (!made) {
            return fail(made.reason() + "，数据包已保持原样");
        }
        saved.backup = std::move(*made);
        if (saved.backup) {
            notify(hook, SaveStage::backup_made);
        }
    }
    Result<base::NewFile> written = written_beside(bytes, *file, hook, temporaries);
    if (!written) {
        return fail(written.reason());
    }
    // Checked again at the last moment: the new text waits on the disk for its name either way.
    if (replaced_meanwhile()) {
        return put_aside(written, changed);
    }
    if (Result<> replaced = replace_package(*written, *file, hook); !replaced) {
        // Windows renames over no package that Excel or another program holds open; the seller
        // closes it and keeps the result meanwhile.
        if (replaced.failure().code == base::FileError::held_open) {
            return put_aside(written, std::string(kHeldOpen) + "；");
        }
        return fail(replaced.reason());
    }
    saved.stamp = package::stamp_package(place.file);
    if (saved.stamp) {
        saved.stamp->encoding =
            converted ? package::PackageEncoding::utf16le : package::PackageEncoding::gbk;
    }
    log("  文件保存成功！\r\n");
    return saved;
}

SaveResult save_at_run_end(PackageText& package, const SaveSwitches& switches,
                           const RunCompletion& completion, const package::PackagePlace& place,
                           const std::optional<package::PackageStamp>& listed,
                           const base::LogSink& log) {
    package.run_cleanup_passes(switches.cleanup, log);
    const std::optional<std::string> encoded =
        encoded_for_saving(package, switches, package::EncodeOccasion::run_completed, log);
    log("  线程：" + std::to_string(completion.thread) + " 处理完成！成功： " +
        std::to_string(completion.done) + " 失败：" + std::to_string(completion.failed) +
        " 正在保存文件...\r\n");
    return save_run_text(package, encoded, switches, place, listed, log);
}

SaveResult save_at_stop(PackageText& package, const SaveSwitches& switches,
                        const RunProgress& progress, const package::PackagePlace& place,
                        const std::optional<package::PackageStamp>& listed,
                        const base::LogSink& log) {
    const std::optional<std::string> encoded =
        encoded_for_saving(package, switches, package::EncodeOccasion::run_stopped, log);
    log("  中途停止，总数：" + std::to_string(progress.row_total) + "张，已处理" +
        std::to_string(progress.done) +
        "张，下次可以选择该文接继续处理，已处理地址将不会再列出！ 正在保存文件...\r\n");
    return save_run_text(package, encoded, switches, place, listed, log);
}

}  // namespace picmove::engine
