#include "package/package_file.h"

#include <fstream>
#include <system_error>

#include "text/encoding.h"

namespace picmove::package {

std::optional<std::string> read_package_bytes(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string bytes;
    const auto size = std::filesystem::file_size(path, error);
    if (!error) {
        bytes.resize(static_cast<std::size_t>(size));
        file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(file.gcount()));
    }
    if (file.bad()) {
        return std::nullopt;
    }
    return bytes;
}

std::string package_text_from_bytes(std::string bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        std::string_view utf16 = std::string_view(bytes).substr(2);
        for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
            if (utf16[i] == '\0' && utf16[i + 1] == '\0') {
                utf16 = utf16.substr(0, i);
                break;
            }
        }
        bytes = text::utf16le_to_gbk(utf16);
    }
    // Taken in by value and cut in place: packages run to hundreds of megabytes.
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string::npos) {
        bytes.resize(zero);
    }
    return bytes;
}

bool holds_text_after_zero(std::string_view bytes) {
    const bool utf16 = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    std::size_t zero = std::string_view::npos;
    if (utf16) {
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            if (bytes[i] == '\0' && bytes[i + 1] == '\0') {
                zero = i;
                break;
            }
        }
    } else {
        zero = bytes.find('\0');
    }
    return zero != std::string_view::npos &&
           bytes.find_first_not_of('\0', zero) != std::string_view::npos;
}

std::optional<PackageStamp> stamp_package(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    PackageStamp stamp{path, std::filesystem::file_size(path, error), {}};
    if (error) {
        return std::nullopt;
    }
    stamp.modified = std::filesystem::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    return stamp;
}

bool is_unchanged(const PackageStamp& stamp, const std::filesystem::path& path) {
    const std::optional<PackageStamp> now = stamp_package(path);
    return now && *now == stamp && stamp.path == path;
}

PackageChoice choose_package(std::string_view chosen_path, char separator) {
    PackageChoice choice;
    choice.path = chosen_path;
    if (choice.path.find('.') == std::string::npos) {
        choice.path += ".csv";
    }
    const std::size_t last_separator = choice.path.rfind(separator);
    const std::size_t name_start = last_separator == std::string::npos ? 0 : last_separator + 1;
    choice.directory = choice.path.substr(0, name_start);
    const std::string name = choice.path.substr(name_start);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        choice.base_name = name.substr(0, dot);
    }
    if (!choice.valid()) {
        choice.path.clear();
    }
    return choice;
}

}  // namespace picmove::package
