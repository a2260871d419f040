#include "config/moving_config.h"

#include "base/text/encoding.h"

namespace picmove::config {
namespace {

constexpr std::string_view kDownloadSection = "DL_PIC";
constexpr std::string_view kPackageSection = "PR_INFO";

// An absent key and a key with an empty value look the same to the caller.
std::string stored(const IniFile& ini, std::string_view section, std::string_view key) {
    return ini.value(section, key).value_or(std::string());
}

const char* switch_value(bool on) {
    return on ? "1" : "0";
}

}  // namespace

std::optional<FailurePolicy> failure_policy_of_text(std::string_view utf8_text) {
    // The position in the list gives the number: the text at index 2 yields 3, download_again.
    // Reordering kFailurePolicyTexts would therefore change what is stored.
    for (std::size_t i = 0; i < kFailurePolicyTexts.size(); ++i) {
        if (utf8_text == kFailurePolicyTexts[i]) {
            return static_cast<FailurePolicy>(i + 1);
        }
    }
    return std::nullopt;
}

// The inverse step: download_again, 3, is item 2. FailurePolicy::none gives -1, which is no item
// of the list.
int failure_policy_item(FailurePolicy policy) {
    return static_cast<int>(policy) - 1;
}

StoredOptions read_moving_config(const IniFile& ini) {
    StoredOptions options;

    const std::string fall = stored(ini, kDownloadSection, "fall");
    if (fall.empty() || fall == "3") {
        options.failure_policy = FailurePolicy::download_again;
    } else if (fall == "1") {
        options.failure_policy = FailurePolicy::keep_address;
    } else if (fall == "2") {
        options.failure_policy = FailurePolicy::delete_picture;
    } else {
        options.failure_policy = std::nullopt;
    }

    const std::string backups =
        ini.value(kPackageSection, "backups").value_or(base::utf8_to_gbk("假"));
    options.backup = backups != base::utf8_to_gbk("假");

    const std::string qcl = stored(ini, kDownloadSection, "qcl");
    if (qcl.empty() || qcl == "1") {
        options.links = LinkHandling::keep;
    } else if (qcl == "2") {
        options.links = LinkHandling::remove;
    } else if (qcl == "3") {
        options.links = LinkHandling::replace;
    } else {
        options.links = LinkHandling::none;
    }

    options.clear_main_image_links = stored(ini, kDownloadSection, "qztlj") == "1";
    options.clear_alt_texts = stored(ini, kDownloadSection, "qalt") == "1";
    options.delete_protected_pictures = stored(ini, kDownloadSection, "qchd") == "1";
    options.tmall536 = stored(ini, kDownloadSection, "tmsj") == "1";
    options.replacement_link = base::gbk_to_utf8(stored(ini, kDownloadSection, "qcllr"));
    return options;
}

StoredOptions load_moving_config(const std::filesystem::path& file) {
    const Result<IniFile> ini = IniFile::load(file);
    // A failed load is replaced by an empty IniFile, in which every lookup misses.
    return read_moving_config(ini ? *ini : IniFile());
}

bool names_failure_policy(const IniFile& ini) {
    const std::optional<std::string> fall = ini.value(kDownloadSection, "fall");
    return fall == "1" || fall == "2" || fall == "3";
}

bool options_file_yields_nothing(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return false;
    }
    const Result<IniFile> ini = IniFile::load(file);
    // A file of zero bytes has no section either, but nothing in it was lost, so it is not
    // reported.
    return !ini || (!ini->has_sections() && !std::filesystem::is_empty(file, error));
}

SaveResult save_moving_config(const std::filesystem::path& file, const ShownOptions& shown) {
    SaveResult result;
    if (shown.failure_text.empty()) {
        result.stop = SaveStop::no_failure_policy;
        return result;
    }
    // Every other line of the file stays; an existing file that cannot be read would be lost by
    // writing over it, so nothing is written then.
    Result<IniFile> ini = IniFile::load(file);
    if (!ini) {
        result.written = ini.failure();
    }
    IniFile scratch;
    IniFile& target = ini ? *ini : scratch;

    result.failure_policy = failure_policy_of_text(shown.failure_text);
    if (result.failure_policy) {
        target.set_value(kDownloadSection, "fall",
                         std::to_string(static_cast<int>(*result.failure_policy)));
    }
    target.set_value(kPackageSection, "backups", base::utf8_to_gbk(shown.backup ? "真" : "假"));
    if (shown.links == LinkHandling::keep) {
        target.set_value(kDownloadSection, "qcl", "1");
    } else if (shown.links == LinkHandling::remove) {
        target.set_value(kDownloadSection, "qcl", "2");
    } else {
        target.set_value(kDownloadSection, "qcl", "3");
        if (shown.replacement_link.empty()) {
            result.stop = SaveStop::no_replacement_link;
        } else {
            target.set_value(kDownloadSection, "qcllr", base::utf8_to_gbk(shown.replacement_link));
        }
    }
    if (result.stop == SaveStop::saved) {
        target.set_value(kDownloadSection, "qztlj", switch_value(shown.clear_main_image_links));
        target.set_value(kDownloadSection, "qalt", switch_value(shown.clear_alt_texts));
        target.set_value(kDownloadSection, "qchd", switch_value(shown.delete_protected_pictures));
        target.set_value(kDownloadSection, "tmsj", switch_value(shown.tmall536));
    }
    if (ini) {
        result.written = ini->save(file);
    }
    return result;
}

void apply_page_options(const PageOptions& page, MovingOptions& options) {
    options.backup = page.backup;
    options.links = page.links;
    options.replacement_link = base::utf8_to_gbk(page.replacement_link);
    options.clear_main_image_links = page.clear_main_image_links;
    options.clear_alt_texts = page.clear_alt_texts;
    options.delete_protected_pictures = page.delete_protected_pictures;
    options.tmall536 = page.tmall536;
}

}  // namespace picmove::config
