/*
 * Streams the package into a new file, gives it the package's permissions, flushes it and then
 * tries numbered names until one is free. Failures return a message for the user, while a missing
 * package returns an empty optional, so callers must tell the two apart. The name format is shared
 * with backup_base_name, which rebuilds names through backup_file_name to recognise them.
 */
#include "engine/rewrite/package_backup.h"

#include <fstream>
#include <system_error>
#include <vector>

#include "base/text/path_text.h"
#include "engine/rewrite/file_texts.h"

namespace picmove::engine {
namespace {

constexpr std::size_t kCopyPart = std::size_t{1} << 20;

}  // namespace

// Different times can give one name: 1:11:05 and 11:01:05 both become "1115". The number settles
// these clashes too.
std::string backup_file_name(std::string_view base_name, const base::LocalTime& time, int number) {
    return std::string(base_name) + "_" + std::to_string(time.hour) + std::to_string(time.minute) +
           std::to_string(time.second) + "备份" +
           (number == 1 ? std::string() : "_" + std::to_string(number)) + ".csv";
}

Result<std::optional<std::filesystem::path>> back_up_package(
    const BackupPlace& place, const base::LocalTime& now, base::TemporaryFiles temporaries,
    const std::function<void()>& part_copied) {
    std::error_code error;
    // Anything but a regular file, a folder for example, counts as no package here.
    if (!std::filesystem::is_regular_file(place.package_file, error)) {
        return std::optional<std::filesystem::path>();
    }
    const std::string package = base::utf8_of(place.package_file);
    std::ifstream source(place.package_file, std::ios::binary);
    if (!source) {
        return Failure{"无法读取数据包 " + package};
    }
    Result<base::NewFile> copy = base::NewFile::create(place.folder, place.temporary, temporaries);
    if (!copy) {
        return Failure{
            with_reason("无法在 " + base::utf8_of(place.folder) + " 创建备份文件", copy.failure())};
    }
    std::vector<char> part(kCopyPart);
    while (source) {
        source.read(part.data(), static_cast<std::streamsize>(part.size()));
        // The last read usually falls short and sets the stream's fail state, yet its bytes still
        // count: 2.5 MiB comes as 1, 1 and 0.5. A package of exactly 2 MiB ends with a read of
        // nothing.
        const auto got = static_cast<std::size_t>(source.gcount());
        if (got == 0) {
            break;
        }
        if (Result<> written = copy->write(std::string_view(part.data(), got)); !written) {
            return Failure{with_reason("无法写入数据包的备份", written.failure())};
        }
        if (part_copied) {
            part_copied();
        }
    }
    // The loop ends alike at the end of the file and on a read error; without this check a cut-off
    // copy would get a backup name.
    if (source.bad()) {
        return Failure{"无法读取数据包 " + package};
    }
    copy->take_permissions_of(place.package_file);
    if (Result<> flushed = copy->flush_to_disk(); !flushed) {
        return Failure{with_reason("无法写入数据包的备份", flushed.failure())};
    }
    for (int number = 1; number <= kMostBackupNumbers; ++number) {
        const std::filesystem::path candidate =
            place.folder / base::utf8_path(backup_file_name(place.base_name, now, number));
        Result<> named = copy->name_as_new(candidate);
        if (named) {
            return std::optional<std::filesystem::path>(candidate);
        }
        // Only a taken name is worth another number; any other error ends the attempt at once.
        if (named.failure().code != std::errc::file_exists) {
            return Failure{
                with_reason("无法建立备份文件 " + base::utf8_of(candidate), named.failure())};
        }
    }
    return Failure{"备份文件名 " + backup_file_name(place.base_name, now) + " 等都已被占用"};
}

}  // namespace picmove::engine
