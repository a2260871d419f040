#include "engine/local_store.h"

#include <system_error>

#include "engine/durable_file.h"
#include "engine/file_texts.h"
#include "engine/temporary_files.h"
#include "text/encoding.h"
#include "text/path_text.h"

namespace picmove::engine {

std::filesystem::path picture_folder(const SavePlace& place) {
    return text::utf8_path(place.directory + place.base_name + "描述图片");
}

bool picture_folder_fits_package(const SavePlace& place) {
    const std::string utf8 = text::utf8_of(picture_folder(place));
    return text::gbk_to_utf8(text::utf8_to_gbk(utf8)) == utf8;
}

void create_picture_folder(const SavePlace& place) {
    std::error_code ignored;
    std::filesystem::create_directory(picture_folder(place), ignored);
    remove_temporaries_in(picture_folder(place));
}

std::optional<std::string> write_picture_file(const std::filesystem::path& file,
                                              std::string_view bytes) {
    std::error_code error;
    std::optional<NewFile> picture = NewFile::create(file.parent_path(), temporary_beside(file),
                                                     TemporaryFiles::unnamed_where_possible, error);
    if (!picture) {
        return error.message();
    }
    if ((error = picture->write(bytes))) {
        return error.message();
    }
    // The same picture may be there already, from another row or an earlier run.
    error = picture->name_as_new(file);
    if (error == std::errc::file_exists && !(error = picture->name_temporarily())) {
        error = picture->replace(file);
    }
    if (error) {
        return error.message();
    }
    return std::nullopt;
}

std::optional<StoreFailure> store_locally(PackageText& package, const SavePlace& place,
                                          std::string_view row_text, std::string_view file_name,
                                          std::string_view bytes) {
    const std::filesystem::path file = picture_folder(place) / text::utf8_path(file_name);
    if (auto reason = write_picture_file(file, bytes)) {
        return StoreFailure{file, std::move(*reason)};
    }
    if (!row_text.empty()) {
        package.rewrite_row(row_text, local_picture_address(row_text[0], file));
    }
    return std::nullopt;
}

}  // namespace picmove::engine
