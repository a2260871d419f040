// The rewrites of a run, applied together in one pass, against applying them one after the other:
// any text and any replacements give the same text either way.

#include <string>
#include <vector>

#include "engine/rewrite/address_replacements.h"
#include "engine/rewrite/whole_address.h"
#include "fuzz_input.h"

namespace picmove::fuzz {
namespace {

// Enough for every case of one replacement creating the text another looks for.
constexpr std::size_t kMostReplacements = 8;

}  // namespace
}  // namespace picmove::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace picmove;
    using fuzz::require;
    // The package text, then pattern and replacement of each rewrite; a pattern is a row text,
    // whose marker says where an address ends, or an address, as a run's are: both begin with an
    // ASCII byte.
    const std::vector<std::string_view> fields =
        fuzz::input_fields(data, size, 1 + 2 * fuzz::kMostReplacements);
    // Each pattern the text holds is given as its first place in it, as a run gives them, and
    // the others by their bytes.
    std::string together(fields.front());
    std::vector<engine::AddressReplacement> replacements;
    engine::ReplacementList list;
    for (std::size_t i = 1; i + 1 < fields.size(); i += 2) {
        if (!fields[i].empty() && static_cast<unsigned char>(fields[i].front()) < 0x80) {
            const engine::AddressEnd end = engine::address_end_of(fields[i].front());
            replacements.push_back({fields[i], fields[i + 1], end});
            const std::size_t at = together.find(fields[i]);
            if (at == std::string::npos) {
                list.add(fields[i], fields[i + 1], end);
            } else {
                list.add_in_text(at, fields[i].size(), fields[i + 1], end);
            }
        }
    }
    std::string one_by_one(fields.front());
    for (const auto& r : replacements) {
        one_by_one = engine::replace_whole_address(one_by_one, r.pattern, r.replacement, r.end);
    }
    engine::apply_address_replacements(together, list);
    require(together == one_by_one, "the rewrites in one pass give the text of one after another");
    return 0;
}
