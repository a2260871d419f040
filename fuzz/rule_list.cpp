// The rule list as the service answers it, and a rule file as the service reads it.

#include "rules/rule_list.h"

#include <string>
#include <vector>

#include "fuzz_input.h"

namespace picmove::fuzz {
namespace {

// The wire form keeps every pattern but an empty last one: a dot at the very end adds no entry.
void comes_back_over_the_wire(std::vector<std::string> patterns) {
    while (!patterns.empty() && patterns.back().empty()) {
        patterns.pop_back();
    }
    const std::string wire = rules::encode_rule_list(patterns);
    require(rules::rule_patterns(rules::split_rule_list(wire)) == patterns,
            "patterns come back from their wire text");
}

}  // namespace
}  // namespace picmove::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace picmove;
    using fuzz::require;
    const std::vector<std::string_view> fields = fuzz::input_fields(data, size, 3);
    const std::string_view answer = fields[2];
    const std::string_view rule_file = fields[1];
    // The host comes from one line of the options file.
    const std::string_view host = fields[0].substr(0, fields[0].find('\n'));

    fuzz::comes_back_over_the_wire(rules::rule_patterns(rules::split_rule_list(answer)));

    // The lines of the file, told apart from what the host puts into them.
    for (const auto& pattern : rules::parse_rule_file(rule_file, "img.example.com")) {
        require(!pattern.empty() && pattern.front() != '#', "no empty line and no comment");
        require(pattern.find('\n') == std::string::npos, "a pattern is one line");
    }
    const std::vector<std::string> patterns = rules::parse_rule_file(rule_file, host);
    // A pattern with a zero byte would lose it: Base64 decoding leaves zero bytes out.
    if (rule_file.find('\0') == std::string_view::npos &&
        host.find('\0') == std::string_view::npos) {
        fuzz::comes_back_over_the_wire(patterns);
    }
    return 0;
}
