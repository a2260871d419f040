#include "engine/rewrite/cleanup_passes.h"

#include <string>

#include "base/text/gbk_search.h"
#include "package/rule_matcher.h"

namespace picmove::engine {
namespace {

// Patterns match the package's CSV form, where every double quote of the HTML is doubled.
constexpr const char* kAnchorTags = "<a(.+?)>|</a>";
constexpr const char* kLinkTarget = "href=\"\"([\\s\\S]*?)\"\"";
constexpr const char* kMainImageLink = "\\|http.*?;";
constexpr const char* kQuotedAlt = "alt=\"\".*?\"\"";
constexpr const char* kUnquotedAlt = "alt=.*? ";
constexpr std::string_view kEmptySrc = "src=\"\"\"\"";

// The patterns are read as the extraction rules are: they were written for the same engine.
void replace_matches(std::string& text, const char* pattern, const std::string& format,
                     const base::LogSink& log) {
    const Result<package::RuleMatcher> matcher = package::RuleMatcher::compile(pattern);
    const Result<void> replaced =
        matcher ? matcher->replace_all(text, format) : Result<void>(matcher.failure());
    if (!replaced) {
        log("  描述处理未能完成，已跳过：" + replaced.reason() + "\r\n");
    }
}

}  // namespace

std::string literal_format(std::string_view text) {
    std::string format;
    format.reserve(text.size());
    // Outside a "${...}" only "$" and "\" mean something of their own; doubled, each writes
    // itself.
    for (const char c : text) {
        if (c == '$' || c == '\\') {
            format += c;
        }
        format += c;
    }
    return format;
}

void run_cleanup_passes(std::string& package_text, const CleanupSwitches& switches,
                        const base::LogSink& log) {
    // What deleting an address written as img content leaves behind.
    package_text = base::replace_all(package_text, "<img></img>", "");

    const bool links_changed = switches.hyperlinks == config::LinkHandling::remove ||
                               switches.hyperlinks == config::LinkHandling::replace;
    if (links_changed && base::contains(package_text, "href")) {
        log("  根据设置，正在进行描述超链接处理……\r\n");
        if (switches.hyperlinks == config::LinkHandling::remove) {
            replace_matches(package_text, kAnchorTags, "", log);
        } else {
            replace_matches(package_text, kLinkTarget,
                            "href=\"\"" + literal_format(switches.link_target) + "\"\"", log);
        }
        log("  描述超链接处理完毕\r\n");
    }

    if (switches.clear_main_image_links && base::contains(package_text, "|http")) {
        log("  根据设置，正在进行清除主图链接处理……\r\n");
        replace_matches(package_text, kMainImageLink, "|;", log);
        log("  清除主图链接处理完毕\r\n");
    }

    if (switches.clear_alt_texts &&
        (base::contains(package_text, "alt=") || base::contains(package_text, kEmptySrc))) {
        log("  根据设置，正在进行清除图片ALT信息……\r\n");
        replace_matches(package_text, kQuotedAlt, "", log);
        replace_matches(package_text, kUnquotedAlt, "", log);
        package_text = base::replace_all(package_text, kEmptySrc, "");
        log("  行清除图片ALT信息处理完毕\r\n");
    }
}

}  // namespace picmove::engine
