// A package file as the seller hands it in, GBK or UTF-16, read and listed with the default rules,
// with and without the 5.36 decoding.

#include "package/package_listing.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "base/text/encoding.h"
#include "fuzz_input.h"
#include "package/package_file.h"
#include "rules/rule_list.h"

namespace picmove::fuzz {
namespace {

// One rule at a time: match_rules then runs on the calling thread only, and a fuzzing process
// keeps to one core.
std::vector<std::string> rows_of(const std::string& text, const std::vector<std::string>& rules,
                                 const package::ListingSwitches& switches) {
    std::vector<std::string> rows;
    for (const auto& rule : rules) {
        package::MatchedRows matched =
            package::match_rules(text, {rule}, switches, [](std::string_view) {});
        require(!matched.stopped, "a listing without a stop runs every rule to its end");
        // Rows of different rules are joined here, so an address that two rules match stands twice
        // until the duplicates are removed from the whole list.
        rows.insert(rows.end(), matched.rows.begin(), matched.rows.end());
    }
    package::remove_duplicate_rows(rows);
    return rows;
}

}  // namespace
}  // namespace picmove::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace picmove;
    using fuzz::require;
    // Built once per process, at the first input: the default rules do not depend on the input,
    // and every later call reuses them.
    static const std::vector<std::string> rules = rules::default_rule_patterns();

    const std::string bytes(fuzz::input_text(data, size));
    const bool utf16 = bytes.starts_with("\xFF\xFE");
    const bool text_after_zero = package::holds_text_after_zero(bytes);
    const std::string text = package::package_text_from_bytes(bytes);
    require(text.find('\0') == std::string::npos, "the package text ends at its first zero");
    // Only a package read whole can be compared. The text encoded back must be followed by nothing
    // or by a zero unit: FF FE 41 00 00 00 42 00 reads as "A", which gives back four bytes, and
    // the next two are zero. starts_with has to come first, as compare throws when its position
    // lies past the end.
    if (const package::PackageRead read = package::read_package_text(bytes); utf16 && read.whole) {
        const std::string back = "\xFF\xFE" + base::gb18030_to_utf16le(read.text);
        require(bytes.starts_with(back) &&
                    (bytes.size() == back.size() || bytes.compare(back.size(), 2, "\0\0", 2) == 0),
                "a UTF-16 package read whole comes back character for character");
    }
    if (!utf16) {
        require(bytes.starts_with(text), "a GBK package text is the file's bytes");
        // The added one is the zero byte itself: for "A", zero, "B" the text has size 1, and 1 + 1
        // < 3 leaves at least one byte behind the zero.
        require(!text_after_zero || text.size() + 1 < bytes.size(),
                "text after a zero byte is not in the package text");
    }

    for (const bool tmall536 : {false, true}) {
        const package::ListingSwitches switches{.protected_pictures = true, .tmall536 = tmall536};
        const std::string prepared =
            package::prepare_package_text(text, switches, [](std::string_view) {});
        const std::vector<std::string> rows = fuzz::rows_of(prepared, rules, switches);
        // Holds views into rows, so rows must stay unchanged while the set is in use.
        std::unordered_set<std::string_view> seen;
        for (const auto& row : rows) {
            require(!row.empty(), "every row holds an address");
            require(seen.insert(row).second, "every row is listed once");
        }
    }
    return 0;
}
