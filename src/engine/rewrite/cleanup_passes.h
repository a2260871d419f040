#pragma once

// The clean-up passes that the end of a run makes over the package text, as the "配置" page
// switches them on: empty img elements, description hyperlinks, main-image links, ALT texts.

#include <string>

#include "base/log_sink.h"
#include "config/moving_options.h"

namespace picmove::engine {

struct CleanupSwitches {
    // Links are touched only for remove and replace, so a choice the page shows none of keeps
    // them as the default choice does.
    config::LinkHandling hyperlinks = config::LinkHandling::keep;
    std::string link_target;  // GBK; written into every link exactly as typed
    bool clear_main_image_links = false;
    bool clear_alt_texts = false;
};

// The four passes in their order, each only when its guard finds its text, with their log lines.
// A pattern that the regular-expression engine gives up on leaves its pass's text as it was and
// says so in the log.
void run_cleanup_passes(std::string& package_text, const CleanupSwitches& switches,
                        const base::LogSink& log);

// The replacement, in the extended syntax of package::RuleMatcher::replace_all, that writes text
// literally.
std::string literal_format(std::string_view text);

}  // namespace picmove::engine
