#include "package/rule_pattern.h"

#include "base/text/encoding.h"
#include "package/rule_error_words.h"

namespace picmove::package {
namespace {

// A line starts at the text's start and after a line end, but not between the CR and LF of one.
constexpr std::string_view kLineStart = R"((?:(?<![^\n\r\f])(?!(?<=\r)\n)))";
// A line ends before a line end and at the text's end, but not between the CR and LF of one.
constexpr std::string_view kLineEnd = R"((?:(?=[\n\r\f]|\z)(?!(?<=\r)\n)))";
constexpr std::string_view kBeforeClosingLineEnds = R"((?=[\n\r\f]*\z))";

// The construct is the rule's own text, in GBK.
Failure refused(std::string_view what, std::string_view construct, std::string_view why,
                std::size_t at) {
    return Failure{with_rule_place(
        std::string(what) + " " + base::gbk_to_utf8(construct) + " " + std::string(why), at)};
}

constexpr std::string_view kNotOverGbk = "在 GBK 字节上无法保持原意";

// The end of the escape that starts at at (a backslash): the escape's letter and, for the forms
// that take them, the braces or the one character that belong to it.
std::size_t escape_end(std::string_view rule, std::size_t at) {
    std::size_t end = std::min(at + 2, rule.size());
    if (end < rule.size() && rule[end] == '{') {
        const std::size_t close = rule.find('}', end);
        end = close == std::string_view::npos ? rule.size() : close + 1;
    } else if (end < rule.size() &&
               (rule[at + 1] == 'c' || rule[at + 1] == 'p' || rule[at + 1] == 'P')) {
        ++end;
    }
    return end;
}

// A \p or \P escape at at, in a class or outside one.
Failure property_class_refused(std::string_view rule, std::size_t at) {
    const std::size_t end = escape_end(rule, at);
    return refused("字符属性", rule.substr(at, end - at), kNotOverGbk, at);
}

// Where a character class that opens at at ends (one past its "]"); a "]" first in the class,
// after an optional "^", stands for itself, as do escapes and POSIX names such as [:alpha:].
Result<std::size_t> class_end(std::string_view rule, std::size_t at) {
    std::size_t i = at + 1;
    if (i < rule.size() && rule[i] == '^') {
        ++i;
    }
    if (i < rule.size() && rule[i] == ']') {
        ++i;
    }
    while (i < rule.size() && rule[i] != ']') {
        if (rule[i] == '\\') {
            if (i + 1 < rule.size() && (rule[i + 1] == 'p' || rule[i + 1] == 'P')) {
                return property_class_refused(rule, i);
            }
            i = escape_end(rule, i);
        } else if (rule[i] == '[' && i + 1 < rule.size() &&
                   (rule[i + 1] == ':' || rule[i + 1] == '=' || rule[i + 1] == '.')) {
            const char closer[] = {rule[i + 1], ']', '\0'};
            const std::size_t close = rule.find(closer, i + 2);
            i = close == std::string_view::npos ? rule.size() : close + 2;
        } else {
            ++i;
        }
    }
    return std::min(i + 1, rule.size());
}

// Inline options such as (?i) or (?s-i:...): letter case and "." are read alike; "m" off and "x"
// would change the anchors or the reading of the rule itself.
Result<void> check_options(std::string_view rule, std::size_t at) {
    bool off = false;
    for (std::size_t i = at + 2; i < rule.size() && rule[i] != ')' && rule[i] != ':'; ++i) {
        const char c = rule[i];
        if (c == '-') {
            off = true;
        } else if ((c == 'm' && off) || c == 'x' || c == 'X' || c == 'n' || c == 'U' || c == 'J' ||
                   c == '^') {
            const std::size_t close = rule.find_first_of(":)", at);
            const std::size_t end = close == std::string_view::npos ? rule.size() : close + 1;
            return refused("行内选项", rule.substr(at, end - at), "会改变规则原来的读法", at);
        } else if (c != 'i' && c != 's' && c != 'm') {
            return {};
        }
    }
    return {};
}

}  // namespace

Result<MatcherPattern> matcher_pattern(std::string_view rule) {
    MatcherPattern pattern;
    std::size_t i = 0;
    const auto append = [&](std::string_view text) {
        pattern.text.append(text);
        pattern.rule_offsets.resize(pattern.text.size(), i);
    };
    while (i < rule.size()) {
        const char c = rule[i];
        if (c == '\\' && i + 1 < rule.size()) {
            const char letter = rule[i + 1];
            const std::size_t end = escape_end(rule, i);
            if (letter == 'p' || letter == 'P') {
                return property_class_refused(rule, i);
            }
            if (letter == 'X') {
                return refused("字符簇", "\\X", kNotOverGbk, i);
            }
            if (letter == 'Q') {
                const std::size_t quote_end = rule.find("\\E", i + 2);
                const std::size_t stop =
                    quote_end == std::string_view::npos ? rule.size() : quote_end + 2;
                append(rule.substr(i, stop - i));
                i = stop;
                continue;
            }
            if (letter == 'Z') {
                append(kBeforeClosingLineEnds);
            } else {
                append(rule.substr(i, end - i));
            }
            i = end;
        } else if (c == '[') {
            const Result<std::size_t> end = class_end(rule, i);
            if (!end) {
                return end.failure();
            }
            append(rule.substr(i, *end - i));
            i = *end;
        } else if (c == '(' && rule.substr(i).starts_with("(?#")) {
            const std::size_t close = rule.find(')', i);
            const std::size_t end = close == std::string_view::npos ? rule.size() : close + 1;
            append(rule.substr(i, end - i));
            i = end;
        } else {
            if (c == '(' && rule.substr(i).starts_with("(?")) {
                if (const Result<void> options = check_options(rule, i); !options) {
                    return options.failure();
                }
            }
            if (c == '^') {
                append(kLineStart);
            } else if (c == '$') {
                append(kLineEnd);
            } else {
                append(rule.substr(i, 1));
            }
            ++i;
        }
    }
    pattern.rule_offsets.push_back(rule.size());
    return pattern;
}

}  // namespace picmove::package
