/*
 * Splits the chosen path as text at its last separator and last dot, and makes a filesystem path
 * of it only once the base name proves non-empty.
 */
#include "package/package_place.h"

#include "base/text/path_text.h"

namespace picmove::package {

PackagePlace choose_package(std::string_view chosen_path, char separator) {
    std::string path(chosen_path);
    if (path.find('.') == std::string::npos) {
        path += ".csv";
    }
    PackagePlace place;
    const std::size_t last_separator = path.rfind(separator);
    const std::size_t name_start = last_separator == std::string::npos ? 0 : last_separator + 1;
    place.directory = path.substr(0, name_start);
    const std::string name = path.substr(name_start);
    // An empty choice is ".csv" by now: its dot at 0 leaves base_name empty.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        place.base_name = name.substr(0, dot);
    }
    if (place.valid()) {
        place.file = base::utf8_path(path);
    }
    return place;
}

}  // namespace picmove::package
