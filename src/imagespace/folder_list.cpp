#include "imagespace/folder_list.h"

#include "text/encoding.h"
#include "text/text_pieces.h"

namespace picmove::imagespace {
namespace {

FolderList scan(std::string_view page) {
    return {text::all_texts_between(page, "name\":\"", "\",\"id"),
            text::all_texts_between(page, "id\":\"", "\",\"type")};
}

}  // namespace

FolderList folders_of(std::string_view page) {
    // A page in UTF-8 read as GBK can pair the last byte of a name with the quote after it and
    // hide the marker, losing the folder; its GBK form is scanned instead. A pure ASCII page is
    // the same either way.
    if (text::is_utf8(page)) {
        return scan(text::utf8_to_gbk(page));
    }
    return scan(page);
}

}  // namespace picmove::imagespace
