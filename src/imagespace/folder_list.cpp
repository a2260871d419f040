#include "imagespace/folder_list.h"

#include "text/text_pieces.h"

namespace picmove::imagespace {

FolderList folders_of(std::string_view page) {
    return {text::all_texts_between(page, "name\":\"", "\",\"id"),
            text::all_texts_between(page, "id\":\"", "\",\"type")};
}

}  // namespace picmove::imagespace
