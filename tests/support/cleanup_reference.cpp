/*
 * Edits one string in place: empty img pairs go first, then hyperlinks, main-image links and alt
 * texts, as the switches ask. Each regex step runs behind a plain substring test, which also
 * decides whether its log lines appear. replace_matches catches what the matching throws, so a
 * step that gives up leaves its text alone and the later steps still run.
 */
#include "support/cleanup_reference.h"

#include <boost/regex.hpp>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "base/text/gbk_search.h"

namespace picmove::testing {
namespace {

// Patterns match the package's CSV form, where every double quote of the HTML is doubled.
constexpr const char* kAnchorTags = "<a(.+?)>|</a>";
constexpr const char* kLinkTarget = "href=\"\"([\\s\\S]*?)\"\"";
constexpr const char* kMainImageLink = "\\|http.*?;";
constexpr const char* kQuotedAlt = "alt=\"\".*?\"\"";
constexpr const char* kUnquotedAlt = "alt=.*? ";
constexpr std::string_view kEmptySrc = "src=\"\"\"\"";

void replace_matches(std::string& text, const char* pattern, const std::string& format,
                     const base::LogSink& log) {
    std::string why;
    try {
        const boost::regex expression(
            pattern, boost::regex::perl | boost::regex::icase | boost::regex::mod_s);
        // The result is assigned after the whole replacement has succeeded, so an exception leaves
        // text as it was, with no half-done edit.
        text = boost::regex_replace(text, expression, format, boost::format_all);
        return;
    } catch (const std::runtime_error&) {
        why = "描述太长或太复杂，匹配超出了上限";
    } catch (const std::bad_alloc&) {
        why = "内存不足";
    } catch (const std::exception&) {
        why = "匹配出错";
    }
    log("  描述处理未能完成，已跳过：" + why + "\r\n");
}

// The text for Boost's extended format syntax that writes text literally.
std::string literal_format(std::string_view text) {
    // A backslash goes before each character that format_all would read as syntax: "a?b=$1"
    // becomes "a\?b=\$1" and comes out of the replacement as "a?b=$1" again.
    std::string format;
    format.reserve(text.size());
    for (const char c : text) {
        if (c == '$' || c == '\\' || c == '(' || c == ')' || c == '?' || c == ':') {
            format += '\\';
        }
        format += c;
    }
    return format;
}

}  // namespace

void reference_cleanup_passes(std::string& package_text, const engine::CleanupSwitches& switches,
                              const base::LogSink& log) {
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
        // Quoted texts must go first. On alt=""a b"" the unquoted pattern would stop at the first
        // space, taking alt=""a and leaving b"" behind in the tag.
        replace_matches(package_text, kQuotedAlt, "", log);
        replace_matches(package_text, kUnquotedAlt, "", log);
        package_text = base::replace_all(package_text, kEmptySrc, "");
        log("  行清除图片ALT信息处理完毕\r\n");
    }
}

}  // namespace picmove::testing
