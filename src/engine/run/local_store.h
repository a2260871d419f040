#pragma once

// Storing a picture in the picture folder beside the package ("描述图片" after the package's base
// name) and pointing the row's address in the package text at the stored file.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engine/rewrite/package_saving.h"
#include "engine/rewrite/package_text.h"

namespace picmove::engine {

std::filesystem::path picture_folder(const package::PackagePlace& place);

// The stored pictures' paths go into the package text as GBK: a picture folder whose path GBK
// cannot hold exactly would leave every rewritten address pointing at nothing.
bool picture_folder_fits_package(const package::PackagePlace& place);
inline constexpr std::string_view kPictureFolderNotGbk =
    "图片文件夹的路径含有数据包无法保存的字符，请把数据包移到路径只含中文和英文字符的文件夹后再处理"
    "！";

// Creates the picture folder (one level) when it is missing, and clears it of the temporary files
// a killed run left; a failure shows later, when a picture cannot be written.
void create_picture_folder(const package::PackagePlace& place);

// Writes the picture file, creating or replacing it. The new bytes are written whole before they
// take the file's name, so a failed write leaves a picture that another row stored under the same
// name as it was.
Result<> write_picture_file(const std::filesystem::path& file, std::string_view bytes);

enum class StoredRow {
    rewritten,
    // The picture is in the folder, but the package holds the row's address nowhere to point it
    // there: the picture has not been moved.
    address_not_found,
};

// Writes the picture into the picture folder and then rewrites the row to the stored file. A
// picture that cannot be written leaves the package text as it was: the address must not point
// at a file that is not there. The failure's reason names the file, with the system's reason in
// brackets.
Result<StoredRow> store_locally(PackageText& package, const package::PackagePlace& place,
                                std::string_view row_text, std::string_view file_name,
                                std::string_view bytes);

}  // namespace picmove::engine
