#pragma once

// The seller's image-space folders as the manager page lists them. The page carries each folder
// as an object whose keys come in the order name, id, type; a folder's name and id are taken from
// the same object, so a folder without a usable name cannot shift the ids of the folders after it.

#include <string>
#include <string_view>
#include <vector>

namespace picmove::imagespace {

struct Folder {
    std::string name;  // GBK, trimmed, whether the page came in GBK or in UTF-8; may be empty
    std::string id;    // never empty
};

using FolderList = std::vector<Folder>;

// The folders in page order. A page without folders (the login page, an error page) gives none;
// an object whose id is missing or empty is left out.
FolderList folders_of(std::string_view page);

// What the folder box shows for a folder: its name, or its id where the name is empty (UTF-8).
std::string folder_caption(const Folder& folder);

}  // namespace picmove::imagespace
