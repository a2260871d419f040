/*
 * Stores a picture beside the package and then points its row at the file. store_locally writes
 * through write_picture_file first and touches the package text only when that has succeeded. The
 * folder's path is worked out from the package's place on each call, so no state is kept here.
 */
#include "engine/run/local_store.h"

#include "base/files/durable_file.h"
#include "base/files/temporary_files.h"
#include "base/text/encoding.h"
#include "base/text/path_text.h"
#include "engine/rewrite/file_texts.h"

namespace picmove::engine {

std::filesystem::path picture_folder(const package::PackagePlace& place) {
    return base::utf8_path(place.directory + place.base_name + "描述图片");
}

bool picture_folder_fits_package(const package::PackagePlace& place) {
    const std::string utf8 = base::utf8_of(picture_folder(place));
    // A character that GBK lacks does not survive the way there and back, so the two texts differ.
    return base::gbk_to_utf8(base::utf8_to_gbk(utf8)) == utf8;
}

void create_picture_folder(const package::PackagePlace& place) {
    std::error_code ignored;
    std::filesystem::create_directory(picture_folder(place), ignored);
    base::remove_temporaries_in(picture_folder(place));
}

Result<> write_picture_file(const std::filesystem::path& file, std::string_view bytes) {
    // The temporary file is made in the target's own folder, so it can take the final name there
    // without its bytes being copied.
    Result<base::NewFile> picture =
        base::NewFile::create(file.parent_path(), base::temporary_beside(file),
                              base::TemporaryFiles::unnamed_where_possible);
    if (!picture) {
        return picture.failure();
    }
    if (Result<> written = picture->write(bytes); !written) {
        return written;
    }
    Result<> named = picture->name_as_new(file);
    // The same picture may be there already, from another row or an earlier run.
    if (!named && named.failure().code == std::errc::file_exists) {
        // The file may have no name so far; it gets a temporary one first, and replace then puts
        // it in the place of the existing picture. Any other naming failure is returned as it is.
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
    const std::filesystem::path file = picture_folder(place) / base::utf8_path(file_name);
    if (Result<> written = write_picture_file(file, bytes); !written) {
        return Failure{with_reason(base::utf8_of(file), written.failure())};
    }
    // The empty check comes first because row_text[0] is read next. A "#" row counts as rewritten,
    // since rewrite_row gives true for it without changing the text.
    if (row_text.empty() ||
        !package.rewrite_row(row_text, local_picture_address(row_text[0], file))) {
        return StoredRow::address_not_found;
    }
    return StoredRow::rewritten;
}

}  // namespace picmove::engine
