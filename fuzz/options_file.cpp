// An options file as a seller may have kept it, GBK or UTF-16: read, its options taken, one value
// written and the file read again.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/moving_config.h"
#include "config/settings.h"
#include "fuzz_input.h"

namespace picmove::fuzz {
namespace {

// The random name is drawn once per process, so fuzzing processes running side by side keep to
// folders of their own while every call in one process gets the same path.
const std::filesystem::path& options_folder() {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("picmove-fuzz-" + std::to_string(std::random_device{}()));
    return dir;
}

std::filesystem::path options_file() {
    // A static initializer runs once, so the folder is made and its removal registered on the
    // first input only; later inputs reuse the same file.
    static const bool made = [] {
        std::filesystem::create_directories(options_folder());
        // Registered after options_folder() has built its static path: exit work runs in reverse
        // order, so the path still exists when this handler uses it.
        std::atexit([] {
            // With an error code, a failed removal does not throw while the process exits.
            std::error_code ignored;
            std::filesystem::remove_all(options_folder(), ignored);
        });
        return true;
    }();
    require(made, "the options folder is made");
    return options_folder() / "options.ini";
}

struct Key {
    std::string_view section;
    std::string_view key;
};

// Keys the program reads, in both sections, and one the file may hold in any letter case.
constexpr Key kKeys[] = {{"SETTINGS", "service"},
                         {"SETTINGS", "client_id"},
                         {"settings", "CA_BUNDLE"},
                         {"SETTINGS", "max_picture_size"},
                         {"\xB0\xE1\xBC\xD2\xC5\xE4\xD6\xC3", "qcl"},
                         {"a", "b"}};

}  // namespace
}  // namespace picmove::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace picmove;
    using fuzz::require;
    const std::filesystem::path file = fuzz::options_file();
    {
        // The inner block closes the stream, which flushes the bytes to disk before load opens the
        // file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Result<config::IniFile> loaded = config::IniFile::load(file);
    require(loaded.ok(), "a readable options file loads");
    config::IniFile& ini = *loaded;
    config::read_settings(ini);
    config::read_moving_config(ini);

    // Filled before set_value changes ini and in the order of kKeys, so before[i] belongs to
    // kKeys[i].
    std::vector<std::optional<std::string>> before;
    for (const auto& [section, key] : fuzz::kKeys) {
        before.push_back(ini.value(section, key));
    }
    ini.set_value("SETTINGS", "client_id", "0123456789abcdef");
    require(ini.save(file).ok(), "the options file is saved");
    // Read into a second object, so that the checks see what save wrote and not what ini still
    // holds in memory.
    Result<config::IniFile> again = config::IniFile::load(file);
    require(again.ok(), "the saved options file loads");
    require(again->value("SETTINGS", "client_id") == "0123456789abcdef",
            "the value written is read back");
    for (std::size_t i = 0; i < before.size(); ++i) {
        const auto& [section, key] = fuzz::kKeys[i];
        // This key was overwritten above, so its old value is not expected back.
        if (key != "client_id") {
            require(again->value(section, key) == before[i], "every other value stays as it was");
        }
    }
    return 0;
}
