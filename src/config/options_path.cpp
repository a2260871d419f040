#include "config/options_path.h"

#include <fstream>
#include <system_error>

#include "base/files/user_folders.h"

namespace picmove::config {

bool can_write_in(const std::filesystem::path& dir) {
    // Permission bits do not tell about read-only mounts or access lists; trying does.
    const std::filesystem::path probe = dir / ".picmove-write-probe";
    bool written = false;
    {
        // The inner block closes the stream before the probe is removed, since Windows does not
        // normally delete an open file.
        std::ofstream file(probe, std::ios::binary | std::ios::trunc);
        written = static_cast<bool>(file);
    }
    std::error_code ignored;
    std::filesystem::remove(probe, ignored);
    return written;
}

std::filesystem::path user_config_dir() {
    const std::filesystem::path home = base::user_config_home();
    return home.empty() ? home : home / "picmove";
}

bool installed_program(const std::filesystem::path& program_dir) {
    if (program_dir.filename() != "bin") {
        return false;
    }
    std::error_code error;
    return std::filesystem::is_regular_file(
        program_dir.parent_path() / "share" / "metainfo" / "org.picmove.Picmove.metainfo.xml",
        error);
}

std::filesystem::path options_file_path(const std::filesystem::path& program_dir,
                                        const std::optional<std::filesystem::path>& given) {
    if (given) {
        return *given;
    }
    if (installed_program(program_dir)) {
        const std::filesystem::path user_dir = user_config_dir();
        return user_dir.empty() ? std::filesystem::path() : user_dir / "options.ini";
    }
    const std::filesystem::path beside = program_dir / "options";
    std::error_code error;
    const bool usable =
        std::filesystem::is_directory(beside, error)
            ? can_write_in(beside)
            : std::filesystem::is_directory(program_dir, error) && can_write_in(program_dir);
    const std::filesystem::path user_dir = user_config_dir();
    if (usable || user_dir.empty()) {
        return beside / "options.ini";
    }
    return user_dir / "options.ini";
}

}  // namespace picmove::config
