#include "engine/run/local_store.h"

#include "engine/rewrite/file_texts.h"
#include "text/durable_file.h"
#include "text/encoding.h"
#include "text/path_text.h"
#include "text/temporary_files.h"

namespace picmove::engine {

std::filesystem::path picture_folder(const package::PackagePlace& place) {
    return text::utf8_path(place.directory + place.base_name + "描述图片");
}

bool picture_folder_fits_package(const package::PackagePlace& place) {
    const std::string utf8 = text::utf8_of(picture_folder(place));
    return text::gbk_to_utf8(text::utf8_to_gbk(utf8)) == utf8;
}

void create_picture_folder(const package::PackagePlace& place) {
    std::error_code ignored;
    std::filesystem::create_directory(picture_folder(place), ignored);
    text::remove_temporaries_in(picture_folder(place));
}

Result<> write_picture_file(const std::filesystem::path& file, std::string_view bytes) {
    Result<text::NewFile> picture =
        text::NewFile::create(file.parent_path(), text::temporary_beside(file),
                              text::TemporaryFiles::unnamed_where_possible);
    if (!picture) {
        return picture.failure();
    }
    if (Result<> written = picture->write(bytes); !written) {
        return written;
    }
    Result<> named = picture->name_as_new(file);
    // The same picture may be there already, from another row or an earlier run.
    if (!named && named.failure().code == std::errc::file_exists) {
        named = picture->name_temporarily();
        if (named) {
            named = picture->replace(file);
        }
    }
    return named;
}

Result<StoredRow> store_locally(PackageText& package, const package::PackagePlace& place,
                                std::string_view row_text, std::string_view file_name,
                                std::string_view bytes) {
    const std::filesystem::path file = picture_folder(place) / text::utf8_path(file_name);
    if (Result<> written = write_picture_file(file, bytes); !written) {
        return Failure{with_reason(text::utf8_of(file), written.failure())};
    }
    if (row_text.empty() ||
        !package.rewrite_row(row_text, local_picture_address(row_text[0], file))) {
        return StoredRow::address_not_found;
    }
    return StoredRow::rewritten;
}

}  // namespace picmove::engine
