// The 5.36 decoding and encoding passes. Any text: each pass gives the text of the plain
// iteration, and neither makes the text grow past a fixed multiple. A package as the Assistant
// writes it: encoding what decoding gave is the package again.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/text/base64.h"
#include "base/text/encoding.h"
#include "base/text/gbk_search.h"
#include "fuzz_input.h"
#include "package/tmall536.h"
#include "support/tmall536_reference.h"

namespace picmove::fuzz {
namespace {

constexpr auto npos = std::string::npos;

void no_log(std::string_view) {}

// A GBK byte becomes at most three bytes of UTF-8, which Base64 makes four; the markers only
// shrink.
constexpr std::size_t kMostGrowth = 4;

// An encoded cell holds at least this many characters between its tabs.
constexpr std::size_t kShortestCell = 301;

void any_text(std::string_view input) {
    std::string text(input);
    package::decode_tmall536_cells(text, no_log);
    require(text == testing::reference_tmall536_decode(std::string(input)),
            "decoding gives the text of the plain iteration");
    require(text.size() <= input.size(), "decoding never makes the text longer");
    const std::string decoded = text;
    package::encode_tmall536_cells(text, package::EncodeOccasion::run_completed, no_log);
    require(text == testing::reference_tmall536_encode(decoded),
            "encoding gives the text of the plain iteration");
    require(text.size() <= kMostGrowth * decoded.size(), "encoding grows by a bounded factor");
}

const std::string kFoldedMarker = base::fold_case(package::kTmall536Marker);

// The UTF-8 of a description that comes back byte for byte through GBK, or nothing: the
// Assistant writes descriptions that GBK holds.
std::optional<std::string> description_utf8(std::string_view gbk) {
    // Base64 decoding leaves zero bytes out: the Assistant's cells never hold them.
    if (gbk.find('\0') != npos) {
        return std::nullopt;
    }
    std::string description(gbk);
    for (char& c : description) {
        // A description that held a cell of its own would be decoded twice.
        if (c == '\t') {
            c = ' ';
        }
    }
    const std::string utf8 = base::gbk_to_utf8(base::utf8_to_gbk(base::gbk_to_utf8(description)));
    const std::string back = base::utf8_to_gbk(utf8);
    if (base::gbk_to_utf8(back) != utf8) {
        return std::nullopt;
    }
    // Decoded, the description stands between two markers, and only those: a marker of its own,
    // or its first or last bytes making one with the markers around it, ends it early.
    const std::string decoded = kFoldedMarker + base::fold_case(back) + kFoldedMarker;
    int markers = 0;
    for (std::size_t at = decoded.find(kFoldedMarker); at != npos;
         at = decoded.find(kFoldedMarker, at + 1)) {
        ++markers;
    }
    if (markers != 2) {
        return std::nullopt;
    }
    return utf8;
}

std::size_t occurrences(std::string_view text, std::string_view cell) {
    std::size_t count = 0;
    for (std::size_t at = text.find(cell); at != std::string_view::npos;
         at = text.find(cell, at + 1)) {
        ++count;
    }
    return count;
}

// The fields of the input alternate between quoted text fields and descriptions, which go into
// the package as their Base64 cells.
void assistant_package(const std::vector<std::string_view>& fields) {
    std::string package;
    std::vector<std::string> cells;
    std::vector<std::string> descriptions;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i % 2 == 0) {
            std::string field(fields[i]);
            for (char& c : field) {
                if (c == '\t' || c == '"') {
                    c = '\'';
                }
            }
            package += '"' + field + '"';
        } else {
            const auto utf8 = description_utf8(fields[i]);
            if (!utf8) {
                return;
            }
            cells.push_back(base::base64_encode(*utf8));
            descriptions.push_back(base::utf8_to_gbk(*utf8));
            package += '\t' + cells.back() + '\t';
        }
    }
    if (base::fold_case(package).find(kFoldedMarker) != npos) {
        return;
    }
    // The passes replace every occurrence of a cell's text: the round trip holds when a cell's
    // text stands nowhere but as that cell.
    for (const auto& cell : cells) {
        // A shorter text is no cell and is never decoded.
        if (cell.size() < kShortestCell) {
            continue;
        }
        const auto alike = static_cast<std::size_t>(std::count(cells.begin(), cells.end(), cell));
        if (occurrences(package, cell) != alike) {
            return;
        }
        for (const auto& description : descriptions) {
            if (description.find(cell) != npos) {
                return;
            }
        }
    }
    std::string text = package;
    package::decode_tmall536_cells(text, no_log);
    package::encode_tmall536_cells(text, package::EncodeOccasion::run_stopped, no_log);
    require(text == package, "encoding what decoding gave is the package again");
}

}  // namespace
}  // namespace picmove::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace picmove::fuzz;
    any_text(input_text(data, size));
    assistant_package(input_fields(data, size, 16));
    return 0;
}
