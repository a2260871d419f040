#pragma once

// The rule list as it travels from the service: GBK text, entries separated by ".", each entry the
// Base64 of its pattern (patterns hold "." themselves; the Base64 alphabet has none).

#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace picmove::rules {

// The entries of a service answer: the text up to its first zero byte, split at every "." that is
// not the second byte of a double-byte character. Adjacent dots give empty entries; a dot at the
// very end adds none.
std::vector<std::string> split_rule_list(std::string_view answer);

// The pattern text of one entry.
std::string rule_pattern(std::string_view entry);
std::vector<std::string> rule_patterns(const std::vector<std::string>& entries);

// The wire text of a list of patterns.
std::string encode_rule_list(const std::vector<std::string>& patterns);

// The patterns of a rule file: one per line, "#" lines and empty lines skipped, with
// {image_space_host} replaced by the escaped host.
std::vector<std::string> parse_rule_file(std::string_view file_text,
                                         std::string_view image_space_host);

// The commented default rule file built into the program.
std::string_view default_rule_file();
std::vector<std::string> default_rule_patterns(
    std::string_view image_space_host = config::kImageSpaceHost);

}  // namespace picmove::rules
