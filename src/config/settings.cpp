/*
 * Reads the SETTINGS section over the defaults of the Settings struct and makes sure an
 * installation has a client identifier. load_settings reads the file, lets read_settings overlay
 * the keys it finds, then creates and stores an identifier if none was there.
 */
#include "config/settings.h"

#include <charconv>
#include <random>
#include <system_error>

namespace picmove::config {
namespace {

constexpr std::string_view kSection = "SETTINGS";

// A key that is present but empty does replace the default, unlike in the overload for numbers.
void read_into(const IniFile& ini, std::string_view key, std::string& value) {
    if (std::optional<std::string> stored = ini.value(kSection, key)) {
        value = std::move(*stored);
    }
}

void read_into(const IniFile& ini, std::string_view key, std::uint64_t& value) {
    const std::optional<std::string> stored = ini.value(kSection, key);
    if (!stored || stored->empty()) {
        return;
    }
    std::uint64_t number = 0;
    const char* end = stored->data() + stored->size();
    const auto [stop, error] = std::from_chars(stored->data(), end, number);
    // The whole text must be digits: "50MB" stops at the M and keeps the default, as do "0", "-5"
    // and a number too large for 64 bits.
    if (error == std::errc() && stop == end && number > 0) {
        value = number;
    }
}

}  // namespace

Settings read_settings(const IniFile& ini) {
    Settings settings;
    read_into(ini, "service", settings.service_base);
    read_into(ini, "client_id", settings.client_id);
    read_into(ini, "login_host", settings.login_host);
    read_into(ini, "manager_host", settings.manager_host);
    read_into(ini, "upload_host", settings.upload_host);
    read_into(ini, "publish_host", settings.publish_host);
    read_into(ini, "image_host", settings.image_host);
    read_into(ini, "form_signature", settings.form_signature);
    read_into(ini, "ca_bundle", settings.ca_bundle);
    read_into(ini, "max_picture_size", settings.max_picture_size);
    read_into(ini, "low_speed_limit", settings.low_speed_limit);
    read_into(ini, "low_speed_time", settings.low_speed_time);
    return settings;
}

Settings load_settings(const std::filesystem::path& file) {
    Result<IniFile> ini = IniFile::load(file);
    if (!ini) {
        // A file that cannot be read is not written either, so this identifier lasts for one run
        // only.
        Settings settings;
        settings.client_id = new_client_id();
        return settings;
    }
    Settings settings = read_settings(*ini);
    if (settings.client_id.empty()) {
        settings.client_id = new_client_id();
        // Set on the IniFile just loaded, so saving keeps the file's other lines.
        ini->set_value(kSection, "client_id", settings.client_id);
        // An identifier that cannot be stored still serves this run.
        static_cast<void>(ini->save(file));
    }
    return settings;
}

std::string new_client_id() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device source;
    // Both bounds are included, so the index runs from 0 to 15 and never reaches the string's
    // closing zero byte.
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id;
    for (int i = 0; i < 16; ++i) {
        id += kDigits[digit(source)];
    }
    return id;
}

}  // namespace picmove::config
