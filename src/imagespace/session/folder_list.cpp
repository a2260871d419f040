#include "imagespace/session/folder_list.h"

#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "base/text/text_pieces.h"

namespace picmove::imagespace {
namespace {

constexpr std::string_view kName = "name\":\"";
constexpr std::string_view kNameEnd = "\",\"id\":\"";
constexpr std::string_view kIdEnd = "\",\"type";

FolderList scan(std::string_view page) {
    FolderList folders;
    std::size_t at = base::find_text(page, kName);
    while (at != std::string_view::npos) {
        const std::size_t name_start = at + kName.size();
        const std::size_t name_end = base::find_text(page, kNameEnd, name_start);
        if (name_end == std::string_view::npos) {
            break;
        }
        // A name marker before the id means this object had no id of its own: its name is not
        // paired with the next object's id.
        const std::size_t next = base::find_text(page, kName, name_start);
        if (next != std::string_view::npos && next < name_end) {
            at = next;
            continue;
        }
        const std::size_t id_start = name_end + kNameEnd.size();
        const std::size_t id_end = base::find_text(page, kIdEnd, id_start);
        if (id_end == std::string_view::npos) {
            break;
        }
        std::string id = base::trim_spaces(page.substr(id_start, id_end - id_start));
        // An id that runs into another object is no id of this folder.
        if (!id.empty() && id.find('"') == std::string::npos) {
            folders.push_back(
                {base::trim_spaces(page.substr(name_start, name_end - name_start)), std::move(id)});
        }
        at = base::find_text(page, kName, id_end);
    }
    return folders;
}

}  // namespace

FolderList folders_of(std::string_view page) {
    // A page in UTF-8 read as GBK can pair the last byte of a name with the quote after it and
    // hide the marker, losing the folder; its GBK form is scanned instead. A pure ASCII page is
    // the same either way.
    if (base::is_utf8(page)) {
        return scan(base::utf8_to_gbk(page));
    }
    return scan(page);
}

std::string folder_caption(const Folder& folder) {
    return base::gbk_to_utf8(folder.name.empty() ? folder.id : folder.name);
}

}  // namespace picmove::imagespace
