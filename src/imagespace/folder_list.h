#pragma once

// The seller's image-space folders as the manager page lists them. The page carries each folder
// as an object whose keys come in the order name, id, type; the names and the ids are cut out
// separately and paired by position.

#include <string>
#include <string_view>
#include <vector>

namespace picmove::imagespace {

struct FolderList {
    std::vector<std::string> names;  // GBK, whether the page came in GBK or in UTF-8
    std::vector<std::string> ids;
};

// A page without folders (the login page, an error page) gives empty lists.
FolderList folders_of(std::string_view page);

}  // namespace picmove::imagespace
