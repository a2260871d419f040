#include "config/settings.h"

#include <random>

namespace picmove::config {
namespace {

constexpr std::string_view kSection = "SETTINGS";

void read_into(const IniFile& ini, std::string_view key, std::string& value) {
    if (std::optional<std::string> stored = ini.value(kSection, key)) {
        value = std::move(*stored);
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
    return settings;
}

Settings load_settings(const std::filesystem::path& file) {
    Result<IniFile> ini = IniFile::load(file);
    if (!ini) {
        Settings settings;
        settings.client_id = new_client_id();
        return settings;
    }
    Settings settings = read_settings(*ini);
    if (settings.client_id.empty()) {
        settings.client_id = new_client_id();
        ini->set_value(kSection, "client_id", settings.client_id);
        // An identifier that cannot be stored still serves this run.
        static_cast<void>(ini->save(file));
    }
    return settings;
}

std::string new_client_id() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device source;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id;
    for (int i = 0; i < 16; ++i) {
        id += kDigits[digit(source)];
    }
    return id;
}

}  // namespace picmove::config
