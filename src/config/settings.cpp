#include "config/settings.h"

#include <charconv>
#include <optional>
#include <random>
#include <system_error>

#include "base/text/encoding.h"

namespace picmove::config {
namespace {

constexpr std::string_view kSection = "SETTINGS";

// A key that is present but empty does replace the default, unlike in the overload for numbers.
void read_into(const IniFile& ini, std::string_view key, std::string& value) {
    if (std::optional<std::string> stored = ini.value(kSection, key)) {
        value = std::move(*stored);
    }
}

// The numbers of SETTINGS and the whole numbers each may take: below the least a limit would
// fail every picture, above the most it would no longer keep a worker or the memory safe.
struct NumberKey {
    std::string_view key;
    std::uint64_t Settings::*member;
    std::uint64_t least;
    std::uint64_t most;
};

constexpr NumberKey kNumberKeys[] = {
    {"max_picture_size", &Settings::max_picture_size, 1024, 1024 * 1024 * 1024},
    {"low_speed_limit", &Settings::low_speed_limit, 1, 10 * 1024 * 1024},
    {"low_speed_time", &Settings::low_speed_time, 1, 3600},
    {"max_picture_time", &Settings::max_picture_time, 10, 24 * 60 * 60},
    {"reuse_uploads", &Settings::reuse_uploads, 0, 1},
};

std::optional<std::uint64_t> whole_number(std::string_view text) {
    std::uint64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::uint64_t> number_in_range(std::string_view text, std::uint64_t least,
                                             std::uint64_t most) {
    const std::optional<std::uint64_t> number = whole_number(text);
    if (!number || *number < least || *number > most) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::string problem_text(const SettingProblem& problem) {
    const std::string range = std::to_string(problem.least) + "–" + std::to_string(problem.most);
    const std::string setting = "设置 " + problem.key + "=" + base::gbk_to_utf8(problem.value);
    if (!whole_number(problem.value)) {
        return setting + " 不是数字（范围 " + range + "）";
    }
    return setting + " 超出范围 " + range;
}

SettingsReading read_checked_settings(const IniFile& ini) {
    SettingsReading reading;
    Settings& settings = reading.settings;
    read_into(ini, "service", settings.service_base);
    read_into(ini, "client_id", settings.client_id);
    read_into(ini, "login_host", settings.login_host);
    read_into(ini, "manager_host", settings.manager_host);
    read_into(ini, "upload_host", settings.upload_host);
    read_into(ini, "publish_host", settings.publish_host);
    read_into(ini, "image_host", settings.image_host);
    read_into(ini, "form_signature", settings.form_signature);
    read_into(ini, "ca_bundle", settings.ca_bundle);
    read_into(ini, "account_cookie", settings.account_cookie);
    for (const NumberKey& number : kNumberKeys) {
        std::optional<std::string> stored = ini.value(kSection, number.key);
        if (!stored) {
            continue;
        }
        if (const std::optional<std::uint64_t> value =
                number_in_range(*stored, number.least, number.most)) {
            settings.*number.member = *value;
        } else {
            reading.problems.push_back({std::string(number.key), std::move(*stored), number.least,
                                        number.most, settings.*number.member});
        }
    }
    return reading;
}

Settings read_settings(const IniFile& ini) {
    return read_checked_settings(ini).settings;
}

SettingsReading load_settings(const std::filesystem::path& file) {
    Result<IniFile> ini = IniFile::load(file);
    if (!ini) {
        SettingsReading reading;
        reading.settings.client_id = new_client_id();
        return reading;
    }
    SettingsReading reading = read_checked_settings(*ini);
    Settings& settings = reading.settings;
    if (settings.client_id.empty()) {
        settings.client_id = new_client_id();
        ini->set_value(kSection, "client_id", settings.client_id);
        // An identifier that cannot be stored still serves this run.
        static_cast<void>(ini->save(file));
    }
    return reading;
}

std::optional<std::uint64_t> number_setting(const IniFile& ini, std::string_view key,
                                            std::uint64_t least, std::uint64_t most) {
    const std::optional<std::string> stored = ini.value(kSection, key);
    return stored ? number_in_range(*stored, least, most) : std::nullopt;
}

Result<> store_setting(const std::filesystem::path& file, std::string_view key,
                       std::string_view value) {
    // Read again at each store: "保存配置" may have written the file since the start.
    Result<IniFile> ini = IniFile::load(file);
    if (!ini) {
        return ini.failure();
    }
    ini->set_value(kSection, key, value);
    return ini->save(file);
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
