#pragma once

// Settings of this implementation, kept in the SETTINGS section of options.ini: where the rule
// service is, who this installation is to it, and the marketplace hosts the image-space client
// talks to. Tests point them at local servers through the same file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "config/ini_file.h"

namespace picmove::config {

// The marketplace's host of the pictures in sellers' own image spaces.
inline constexpr std::string_view kImageSpaceHost = "img.alicdn.com";

struct Settings {
    // Scheme, host and "/move" of the rule service; empty: the service built into the program.
    std::string service_base;
    std::string client_id;
    std::string login_host = "login.taobao.com";
    std::string manager_host = "tadget.taobao.com";
    std::string upload_host = "stream-upload.taobao.com";
    std::string publish_host = "upload.taobao.com";
    // The host of the pictures in sellers' own image spaces.
    std::string image_host{kImageSpaceHost};
    // The fixed signature field of the publishing form.
    std::string form_signature;
    // CA certificates for HTTPS; empty: the system's.
    std::string ca_bundle;
    // A picture larger than this, downloaded or a local picture file, fails its row.
    std::uint64_t max_picture_size = 50 * 1024 * 1024;
    // A transfer slower than low_speed_limit bytes a second for low_speed_time seconds is
    // abandoned as failed: a server that trickles cannot hold a worker.
    std::uint64_t low_speed_limit = 1024;
    std::uint64_t low_speed_time = 30;
    // Seconds that a request may take as a whole: a server that sends just above the low speed
    // cannot hold a worker for hours either.
    std::uint64_t max_picture_time = 300;
    // 1: a picture uploaded before into the same folder is taken from the upload ledger instead
    // of uploaded again; 0: the ledger is not used.
    std::uint64_t reuse_uploads = 1;
    // The login cookie whose value names the seller, so that two shops never share uploads.
    std::string account_cookie = "unb";
};

// A number of the file that the setting cannot take: it keeps its default.
struct SettingProblem {
    std::string key;
    std::string value;  // as the file gives it
    std::uint64_t least = 0;
    std::uint64_t most = 0;
    std::uint64_t fallback = 0;  // the default the setting keeps
};

// "设置 KEY=VALUE 超出范围 LEAST–MOST", or "… 不是数字（范围 LEAST–MOST）", in UTF-8.
std::string problem_text(const SettingProblem& problem);

struct SettingsReading {
    Settings settings;
    // The numbers of the file that are not whole numbers in their ranges, in the order of the
    // keys; an absent key is none.
    std::vector<SettingProblem> problems;
};

// client_id stays empty when the file has none.
SettingsReading read_checked_settings(const IniFile& ini);

// The settings of read_checked_settings, for the commands that take a number out of range as its
// default.
Settings read_settings(const IniFile& ini);

// The settings of the file. An installation without a client identifier gets one, stored in the
// file for the next start; when it cannot be stored it still serves this run.
SettingsReading load_settings(const std::filesystem::path& file);

// The width of the picture preview beside the window's address list, as the seller last left it.
// The window keeps it in SETTINGS itself; picmove-cli takes no notice of it.
inline constexpr std::string_view kPreviewWidthKey = "preview_width";

// The whole number of SETTINGS under key when it lies from least to most; nothing otherwise.
std::optional<std::uint64_t> number_setting(const IniFile& ini, std::string_view key,
                                            std::uint64_t least, std::uint64_t most);

// Stores one value of SETTINGS in the file, keeping every other line as it is. An existing file
// that cannot be read is not written over, and a write that fails leaves the old file whole.
Result<> store_setting(const std::filesystem::path& file, std::string_view key,
                       std::string_view value);

// 16 random lower-case hexadecimal digits.
std::string new_client_id();

}  // namespace picmove::config
