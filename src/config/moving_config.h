#pragma once

// The moving configuration in options.ini (sections DL_PIC and PR_INFO): what loading puts on the
// "设置" page and how "保存配置" writes the page back.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "config/ini_file.h"
#include "config/moving_options.h"

namespace picmove::config {

// The items of the failure-policy combo box, in the order of the policies' numbers.
inline constexpr std::array<std::string_view, 3> kFailurePolicyTexts = {"保持不变", "删除图片",
                                                                        "重新下载 仍失败删除"};

// The policy a combo box text names, or nullopt for any other text.
std::optional<FailurePolicy> failure_policy_of_text(std::string_view utf8_text);

// The combo box item that shows a policy.
int failure_policy_item(FailurePolicy policy);

// The options page apart from the failure policy. Texts are UTF-8, as the controls show them.
struct PageOptions {
    bool backup = false;
    LinkHandling links = LinkHandling::keep;
    std::string replacement_link;
    bool clear_main_image_links = false;
    bool clear_alt_texts = false;
    bool delete_protected_pictures = false;
    bool tmall536 = false;
};

// Copies the page's options into what a run reads (the replacement link becomes GBK); the failure
// policy and the upload switch are left as they are.
void apply_page_options(const PageOptions& page, MovingOptions& options);

// The page as the options file describes it.
struct StoredOptions : PageOptions {
    // nullopt: the file holds a value the combo box does not know; the combo box and the policy
    // keep what they have.
    std::optional<FailurePolicy> failure_policy = FailurePolicy::download_again;
};

StoredOptions read_moving_config(const IniFile& ini);

// A missing or unreadable file gives the defaults.
StoredOptions load_moving_config(const std::filesystem::path& file);

// Whether the file names one of the three failure policies ("1", "2" or "3" in fall): without
// one a run would take the default policy, which deletes the addresses of failing pictures, as
// an empty fall does.
bool names_failure_policy(const IniFile& ini);

// Whether an options file that exists gives nothing: it cannot be read, or it holds text but no
// section, as a file in an encoding of its own does. Every option then keeps its default, and
// the seller should hear why.
bool options_file_yields_nothing(const std::filesystem::path& file);

// What the page shows when "保存配置" is pressed.
struct ShownOptions : PageOptions {
    std::string failure_text;  // the combo box's text
};

enum class SaveStop {
    saved,                // every key written
    no_failure_policy,    // the combo box is empty: nothing written
    no_replacement_link,  // the third hyperlink choice without a link: fall, backups, qcl written
};

struct SaveResult {
    SaveStop stop = SaveStop::saved;
    // The policy the saved combo box text names; nullopt when it names none.
    std::optional<FailurePolicy> failure_policy;
    // Whether the keys written so far reached the file.
    Result<> written;
};

// Writes the keys in their order into the file, keeping everything else in it, and creates the
// file's folder when it is missing.
SaveResult save_moving_config(const std::filesystem::path& file, const ShownOptions& shown);

}  // namespace picmove::config
