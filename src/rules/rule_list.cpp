#include "rules/rule_list.h"

#include "base/text/base64.h"
#include "base/text/gbk_search.h"
#include "base/text/text_pieces.h"

namespace picmove::rules {
namespace {

std::string escape_for_pattern(std::string_view literal) {
    static constexpr std::string_view kSpecial = R"(\^$.|?*+()[]{}/)";
    std::string escaped;
    for (const char c : literal) {
        // The host a.b becomes a\.b, so its dot matches only a dot.
        if (kSpecial.find(c) != std::string_view::npos) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

}  // namespace

std::vector<std::string> split_rule_list(std::string_view answer) {
    return base::split(answer.substr(0, answer.find('\0')), ".");
}

std::string rule_pattern(std::string_view entry) {
    return base::base64_decode(entry);
}

std::vector<std::string> rule_patterns(const std::vector<std::string>& entries) {
    std::vector<std::string> patterns;
    patterns.reserve(entries.size());
    for (const auto& entry : entries) {
        patterns.push_back(rule_pattern(entry));
    }
    return patterns;
}

std::string encode_rule_list(const std::vector<std::string>& patterns) {
    std::string wire;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        if (i != 0) {
            wire += '.';
        }
        wire += base::base64_encode(patterns[i]);
    }
    return wire;
}

std::vector<std::string> parse_rule_file(std::string_view file_text,
                                         std::string_view image_space_host) {
    const std::string host = escape_for_pattern(image_space_host);
    std::vector<std::string> patterns;
    std::size_t start = 0;
    while (start < file_text.size()) {
        std::size_t end = file_text.find('\n', start);
        if (end == std::string_view::npos) {
            end = file_text.size();
        }
        std::string_view line = file_text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        patterns.push_back(base::replace_all(line, "{image_space_host}", host));
    }
    return patterns;
}

std::vector<std::string> default_rule_patterns(std::string_view image_space_host) {
    return parse_rule_file(default_rule_file(), image_space_host);
}

}  // namespace picmove::rules
