#include "engine/local_store.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "text/encoding.h"

namespace picmove::engine {
namespace {

std::filesystem::path utf8_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string reason_of(int error) {
    return std::generic_category().message(error);
}

}  // namespace

std::filesystem::path picture_folder(const SavePlace& place) {
    return utf8_path(place.directory + place.base_name + "描述图片");
}

bool picture_folder_fits_package(const SavePlace& place) {
    const std::u8string native = picture_folder(place).u8string();
    const std::string utf8(native.begin(), native.end());
    return text::gbk_to_utf8(text::utf8_to_gbk(utf8)) == utf8;
}

void create_picture_folder(const SavePlace& place) {
    std::error_code ignored;
    std::filesystem::create_directory(picture_folder(place), ignored);
}

std::optional<std::string> write_picture_file(const std::filesystem::path& file,
                                              std::string_view bytes) {
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        return reason_of(errno != 0 ? errno : EIO);
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        const std::string reason = reason_of(errno != 0 ? errno : EIO);
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return reason;
    }
    return std::nullopt;
}

std::optional<StoreFailure> store_locally(PackageText& package, const SavePlace& place,
                                          std::string_view row_text, std::string_view file_name,
                                          std::string_view bytes) {
    const std::filesystem::path file = picture_folder(place) / utf8_path(file_name);
    if (auto reason = write_picture_file(file, bytes)) {
        return StoreFailure{file, std::move(*reason)};
    }
    if (!row_text.empty()) {
        package.rewrite_row(row_text, local_picture_address(row_text[0], file));
    }
    return std::nullopt;
}

}  // namespace picmove::engine
